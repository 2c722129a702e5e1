/*
 * Draws three white sprites in code and builds from them one canvas of working widgets, wired
 * together with listeners. A local builder places objects by their top-left corner and adds the
 * graphics and widget components; the main function fills three columns of cards with it. Most
 * listeners report to a shared status line, while the slider also drives a percentage label and
 * two filled images. Subscriptions are made before the slider gets its first value, so that value
 * reaches the things that show it. The layout is run once at the end.
 */
#include "engine/ui/gallery.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/core/text.hpp"
#include "engine/ui/build_helpers.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"

namespace engine::ui {

namespace {

// White with 4 x 4 coverage samples per pixel of `inside(x, y)` (pixel units, y up).
TexturePtr rasterise(int w, int h, const std::function<bool(float, float)>& inside, const std::string& name) {
  auto tex = Texture::create(w, h);
  tex->setName(name);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int hits = 0;
      // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel on both axes; a pixel with 8 of its 16
      // samples inside gets alpha 0.5.
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          hits += inside(float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f) ? 1 : 0;
      // Coverage goes into alpha alone and the colour stays white, so a tinted edge fades out
      // without darkening.
      tex->setPixel(x, y, Color(1, 1, 1, float(hits) / 16.0f));
    }
  tex->apply();
  return tex;
}

// Projects p onto the line through a and b and clamps to the ends, which gives strokes round caps.
// The points a and b must differ, as the projection divides by their squared distance. With a (12,
// 33), b (26, 18) and p (12, 43) the projection is negative, t becomes 0 and the distance is 10.
float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 ab = b - a;
  float t = clamp01(glm::dot(p - a, ab) / glm::dot(ab, ab));
  return glm::length(p - (a + ab * t));
}

// Palette.
const Color kBackground{0.08f, 0.09f, 0.12f, 1.0f};
const Color kCard{0.15f, 0.17f, 0.21f, 1.0f};
const Color kWell{0.10f, 0.11f, 0.14f, 1.0f};
const Color kAccent{0.33f, 0.56f, 0.96f, 1.0f};
const Color kWarm{1.0f, 0.9215686f, 0.0156863f, 1.0f};
const Color kText{0.92f, 0.93f, 0.95f, 1.0f};
const Color kMuted{0.58f, 0.62f, 0.70f, 1.0f};

// Creates its four sprites once and shares them among the widgets it builds. It lives only as long
// as buildGallery, so listeners must not capture it; the sprites live on through the images that
// hold them.
struct Builder {
  Scene& scene;
  SpritePtr rounded = roundedRectSprite(12);
  SpritePtr small = roundedRectSprite(6);
  SpritePtr disc = discSprite();
  SpritePtr check = checkSprite();

  // A rectangle placed by its top-left corner, in units from the parent's top left.
  GameObject* rect(const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size) {
    GameObject* o = scene.createObject(name, parent);
    auto* r = o->addComponent<RectTransform>();
    r->setAnchors(Vec2(0, 1), Vec2(0, 1));
    r->setPivot(Vec2(0, 1));
    r->setSizeDelta(size);
    // Anchors and pivot are at the top left and y points up, so a corner 50 units down is stored
    // as -50.
    r->setAnchoredPosition(Vec2(topLeft.x, -topLeft.y));
    return o;
  }
  GameObject* fill(const std::string& name, GameObject* parent, Vec4 inset = Vec4(0.0f)) {
    GameObject* o = scene.createObject(name, parent);
    auto* r = o->addComponent<RectTransform>();
    r->stretchToParent();
    // The inset is ordered left, right, top, bottom: Vec4(14, 40, 0, 0) gives offsets (14, 0) and
    // (-40, 0).
    r->setOffsetMin(Vec2(inset.x, inset.w));
    r->setOffsetMax(Vec2(-inset.y, -inset.z));
    return o;
  }
  UiImage* image(GameObject* o, const Color& c, const SpritePtr& s = nullptr, ImageType t = ImageType::Sliced) {
    return addImage(o, c, s, t);
  }
  UiText* text(GameObject* o, const std::string& s, float size, const Color& c, TextAlign a = TextAlign::Left) {
    return addText(o, s, size, c, a);
  }
  UiText* label(GameObject* parent, const std::string& s, Vec2 at, Vec2 size, float fontSize = 20.0f,
                const Color& c = kText, TextAlign a = TextAlign::Left) {
    return text(rect("Label", parent, at, size), s, fontSize, c, a);
  }

  // A card with a title; returns it, content placed below y = 44.
  GameObject* card(GameObject* parent, const std::string& title, Vec2 at, Vec2 size) {
    GameObject* c = rect("Card " + title, parent, at, size);
    image(c, kCard, rounded);
    label(c, title, Vec2(16, 8), Vec2(size.x - 32, 32), 22.0f, kMuted);
    return c;
  }

  Button* button(GameObject* parent, const std::string& name, Vec2 at, Vec2 size, const Color& c) {
    GameObject* o = rect("Button " + name, parent, at, size);
    image(o, c, rounded);
    auto* b = o->addComponent<Button>();
    // The caption is a child object, which is why a listener that wants to change it has to look
    // it up in the button's children.
    text(fill("Label", o), name, 20.0f, kText, TextAlign::Center);
    return b;
  }

  Toggle* toggle(GameObject* parent, const std::string& name, Vec2 at, bool on) {
    GameObject* row = rect("Toggle " + name, parent, at, Vec2(140, 36));
    image(row, Color::clear());  // the whole row takes the click
    auto* t = row->addComponent<Toggle>();
    GameObject* box = rect("Box", row, Vec2(0, 2), Vec2(32, 32));
    // The box is the target graphic because the row's own image is fully clear and would show no
    // state change.
    t->setTargetGraphic(image(box, kWell, small));
    GameObject* mark = fill("Checkmark", box, Vec4(4));
    image(mark, kAccent, check, ImageType::Simple);
    t->setCheckmark(mark);
    label(row, name, Vec2(44, 0), Vec2(96, 36));
    // Set once the checkmark is attached, and without notifying, so building the row is not
    // reported as a click.
    t->setIsOnWithoutNotify(on);
    return t;
  }

  InputField* field(GameObject* parent, const std::string& caption, Vec2 at, ContentType type,
                    const std::string& placeholder, const std::string& value) {
    label(parent, caption, at + Vec2(0, 2), Vec2(90, 36), 18.0f, kMuted);
    GameObject* o = rect("Field " + caption, parent, at + Vec2(96, 0), Vec2(200, 40));
    image(o, kWell, small);
    auto* f = o->addComponent<InputField>();
    GameObject* ph = fill("Placeholder", o, Vec4(10, 10, 0, 0));
    text(ph, placeholder, 18.0f, kMuted);
    GameObject* tx = fill("Text", o, Vec4(10, 10, 0, 0));
    // Starts empty; the initial value comes in through the field at the end, so the field and its
    // text component agree.
    UiText* t = text(tx, "", 20.0f, kText);
    t->setOverflow(TextOverflow::Truncate);
    f->setTextComponent(t);
    f->setPlaceholder(ph);
    f->setContentType(type);
    // The value goes in last, when the text component, placeholder and content type are already in
    // place.
    f->setTextWithoutNotify(value);
    return f;
  }
};

}  // namespace

// Makes the smallest square that holds four corners of the radius plus a 4 pixel straight middle:
// radius 12 gives 28 x 28. That is enough, since slicing stretches the middle to the wanted size.
SpritePtr roundedRectSprite(int radius) {
  int n = 2 * radius + 4;
  float r = float(radius), size = float(n);
  auto tex = rasterise(
      n, n,
      [=](float x, float y) {
        // Distance outside the inner box of the rounded rectangle.
        float dx = std::max(std::fabs(x - size * 0.5f) - (size * 0.5f - r), 0.0f);
        // Both distances are zero inside the inner box, so the straight sides pass the test and
        // only the corners are rounded. For radius 12 the inner box reaches 2 pixels from the
        // centre each way.
        float dy = std::max(std::fabs(y - size * 0.5f) - (size * 0.5f - r), 0.0f);
        return dx * dx + dy * dy <= r * r;
      },
      "ui-rounded-" + std::to_string(radius));
  // The border goes one pixel past the radius, so the curve stays wholly inside the corner slices.
  // Radius 12 gives borders of 13 and leaves 28 - 26 = 2 pixels to stretch.
  float b = r + 1.0f;
  return Sprite::create(tex, RectF(0, 0, size, size), Vec2(0.5f), 100.0f, Vec4(b, b, b, b), "rounded");
}

// Radius 31 in a 64 pixel square leaves a one pixel clear margin, so the soft edge is not cut off
// at the texture's border.
SpritePtr discSprite() {
  auto tex = rasterise(
      64, 64, [](float x, float y) { return (x - 32) * (x - 32) + (y - 32) * (y - 32) <= 31.0f * 31.0f; }, "ui-disc");
  return Sprite::fromTexture(tex);
}

SpritePtr checkSprite() {
  auto tex = rasterise(
      64, 64,
      [](float x, float y) {
        Vec2 p(x, y), a(12, 33), b(26, 18), c(52, 46);
        // The mark is two strokes sharing point b, the nearer one counting, which rounds the
        // joint. Radius 5 makes them 10 pixels thick; with y up the first runs down and the second
        // up.
        return std::min(segmentDistance(p, a, b), segmentDistance(p, b, c)) <= 5.0f;
      },
      "ui-check");
  return Sprite::fromTexture(tex);
}

// Returns the root, which belongs to the scene. The listeners set up here hold plain pointers to
// widgets of this tree, so a widget must not be removed on its own while another one's listener
// still uses it.
GameObject* buildGallery(Scene& scene) {
  if (!UiSystem::of(scene)) scene.addSystem<UiSystem>(scene);
  Builder g{scene};

  GameObject* root = scene.createObject("CanvasGallery");
  root->addComponent<RectTransform>();
  root->addComponent<Canvas>();
  GameObject* bg = g.fill("Background", root);
  g.image(bg, kBackground);
  g.label(bg, "Widget gallery", Vec2(24, 14), Vec2(600, 44), 34.0f);
  UiText* status = g.label(bg, "Click, drag, type: every widget here is live.", Vec2(560, 18), Vec2(516, 36), 18.0f,
                           kMuted, TextAlign::Right);
  status->gameObject().setName("Status");
  // Copied into each listener that reports something; it holds only the pointer to the status
  // text, so copies are cheap and write to the same line.
  auto say = [status](std::string s) { status->setText(std::move(s)); };

  const float colW = 340.0f, gap = 20.0f, top = 70.0f;
  // The columns start at 20, 380 and 740; the last one ends at 1080, which leaves a margin of 20
  // in the default reference width of 1100.
  const float x1 = 20.0f, x2 = x1 + colW + gap, x3 = x2 + colW + gap;

  // ---- column 1: buttons, toggles, slider, text ----
  GameObject* buttons = g.card(bg, "Buttons", Vec2(x1, top), Vec2(colW, 120));
  Button* press = g.button(buttons, "Press me", Vec2(16, 50), Vec2(140, 48), kAccent);
  Button* off = g.button(buttons, "Disabled", Vec2(172, 50), Vec2(140, 48), kAccent);
  off->setInteractable(false);
  // The counter is on the heap because it must outlive this function, and copies of the listener
  // then share one count.
  auto clicks = std::make_shared<int>(0);
  press->addListener([clicks, say] {
    int n = ++*clicks;
    say("Pressed " + formatInt(n) + (n == 1 ? " time" : " times"));
  });
  // A second listener on the same button, to show that several can be attached; it finds the
  // caption at the time of the click.
  press->addListener([press] {
    if (auto* t = press->gameObject().getComponentInChildren<UiText>()) t->setText("Again!");
  });

  GameObject* toggles = g.card(bg, "Toggles", Vec2(x1, top + 135), Vec2(colW, 100));
  for (Toggle* t : {g.toggle(toggles, "Sound", Vec2(16, 52), true), g.toggle(toggles, "Music", Vec2(172, 52), false)}) {
    // Drops the 7 characters of "Toggle " that the builder put in front, so "Toggle Sound" is
    // reported as "Sound".
    std::string name = t->gameObject().name().substr(7);
    t->onValueChanged().subscribe([say, name](bool on) { say(name + (on ? " on" : " off")); });
  }

  GameObject* sliders = g.card(bg, "Slider", Vec2(x1, top + 250), Vec2(colW, 100));
  GameObject* track = g.rect("Slider", sliders, Vec2(16, 60), Vec2(220, 16));
  g.image(track, kWell, g.small);
  auto* slider = track->addComponent<Slider>();
  GameObject* area = g.fill("Fill Area", track);
  GameObject* fillObj = g.scene.createObject("Fill", area);
  auto* fillRt = fillObj->addComponent<RectTransform>();
  fillRt->setAnchors(Vec2(0, 0), Vec2(0, 1));
  // Both anchors lie on the left edge and the size is zero, so the fill has no width until the
  // slider sets it.
  fillRt->setSizeDelta(Vec2(0, 0));
  g.image(fillObj, kAccent, g.small);
  GameObject* handle = g.scene.createObject("Handle", area);
  auto* handleRt = handle->addComponent<RectTransform>();
  handleRt->setAnchors(Vec2(0, 0), Vec2(0, 1));
  // The height is added to the stretched height of the track: 16 + 12 = 28, the same as the width,
  // so the disc stays round.
  handleRt->setSizeDelta(Vec2(28, 12));
  g.image(handle, kText, g.disc, ImageType::Simple);
  slider->setTargetGraphic(handle->getComponent<UiImage>());
  slider->setFillRect(fillRt);
  slider->setHandleRect(handleRt);
  UiText* value = g.label(sliders, "", Vec2(250, 50), Vec2(80, 36), 20.0f, kText, TextAlign::Right);
  // The label is created empty and gets its first text from this listener, so it has to be
  // subscribed before the slider's value is set.
  slider->onValueChanged().subscribe([value](float v) { value->setText(formatInt(roundToIntEven(v)) + " %"); });
  // The range and whole-number mode come before the value 65 that is set further down, so that
  // value is not held to the slider's initial range.
  slider->setMinValue(0);
  slider->setMaxValue(100);
  slider->setWholeNumbers(true);

  GameObject* texts = g.card(bg, "Text", Vec2(x1, top + 365), Vec2(colW, 160));
  g.label(texts, "Left aligned", Vec2(16, 44), Vec2(308, 26), 18.0f);
  g.label(texts, "Centred", Vec2(16, 70), Vec2(308, 26), 18.0f, kText, TextAlign::Center);
  g.label(texts, "Right aligned", Vec2(16, 96), Vec2(308, 26), 18.0f, kText, TextAlign::Right);
  UiText* longName =
      g.label(texts, "A very long imported mod name that does not fit", Vec2(16, 122), Vec2(308, 26), 18.0f, kWarm);
  longName->setOverflow(TextOverflow::Ellipsis);

  // ---- column 2: dropdown, input fields, images ----
  GameObject* drops = g.card(bg, "Dropdown", Vec2(x2, top), Vec2(colW, 120));
  GameObject* dd = g.rect("Dropdown", drops, Vec2(16, 52), Vec2(220, 44));
  g.image(dd, kWell, g.small);
  auto* dropdown = dd->addComponent<Dropdown>();
  // The 40 units on the right keep a long caption clear of the arrow, which sits 14 units from
  // that edge.
  dropdown->setCaptionText(g.text(g.fill("Caption", dd, Vec4(14, 40, 0, 0)), "", 20.0f, kText));
  g.text(g.fill("Arrow", dd, Vec4(0, 14, 0, 0)), "▼", 16.0f, kMuted, TextAlign::Right);
  dropdown->addOptions({"Box", "Circle", "Capsule"});
  // The value is an index into the options, so they are added before anything can report a choice.
  dropdown->onValueChanged().subscribe([say, dropdown](int v) { say("Shape: " + dropdown->options()[size_t(v)]); });

  GameObject* fields = g.card(bg, "Input fields", Vec2(x2, top + 135), Vec2(colW, 200));
  InputField* name = g.field(fields, "Name", Vec2(16, 50), ContentType::Standard, "Player name…", "");
  InputField* count = g.field(fields, "Integer", Vec2(16, 98), ContentType::Integer, "0", "42");
  g.field(fields, "Decimal", Vec2(16, 146), ContentType::Decimal, "0.0", "1,5");
  // The name is greeted only when editing ends, while the count below reports each change as it is
  // typed.
  name->onEndEdit().subscribe([say](const std::string& s) { say(s.empty() ? "No name" : "Hello, " + s); });
  count->onValueChanged().subscribe([say](const std::string& s) { say("Count: " + s); });

  GameObject* images = g.card(bg, "Images", Vec2(x2, top + 350), Vec2(colW, 175));
  GameObject* sliced = g.rect("Sliced", images, Vec2(16, 52), Vec2(90, 100));
  g.image(sliced, kAccent, g.rounded);
  GameObject* barBack = g.rect("Bar", images, Vec2(122, 60), Vec2(110, 18));
  g.image(barBack, kWell, g.small);
  // A filled image cuts its sprite rather than slicing it, so the bar fill is plain.
  UiImage* bar = g.image(g.fill("Fill", barBack, Vec4(3)), kWarm);
  bar->setType(ImageType::Filled);
  GameObject* ring = g.rect("Radial", images, Vec2(248, 52), Vec2(76, 76));
  g.image(ring, kWell, g.disc, ImageType::Simple);
  UiImage* radial = g.image(g.fill("Fill", ring, Vec4(6)), kAccent, g.disc, ImageType::Filled);
  radial->setFillMethod(FillMethod::Radial360);
  // Origin 2 is 90 degrees in UiImage::drawRadial, so the ring starts filling from the top.
  radial->setFillOrigin(2);
  GameObject* faded = g.rect("Faded", images, Vec2(122, 96), Vec2(110, 56));
  // The group search starts at the object itself, so this one alpha fades both the image here and
  // the label below it.
  faded->addComponent<CanvasGroup>()->alpha = 0.4f;
  g.image(faded, kText, g.small);
  g.text(g.fill("Label", faded), "alpha 0.4", 16.0f, kBackground, TextAlign::Center);
  slider->onValueChanged().subscribe([bar, radial](float v) {
    bar->setFillAmount(v / 100.0f);
    radial->setFillAmount(v / 100.0f);
  });
  // Set after both subscriptions, so this one call writes the label and fills the bar and the ring
  // to 0.65.
  slider->setValue(65);

  // ---- column 3: scroll view, layouts ----
  GameObject* scroll = g.card(bg, "Scroll view", Vec2(x3, top), Vec2(colW, 300));
  GameObject* view = g.rect("Viewport", scroll, Vec2(16, 48), Vec2(colW - 32, 236));
  g.image(view, kWell, g.small);
  view->addComponent<RectMask>();
  auto* sv = view->addComponent<ScrollView>();
  GameObject* content = g.scene.createObject("Content", view);
  auto* crt = content->addComponent<RectTransform>();
  // Stretched along the top edge of the viewport with a top pivot, so the content keeps the
  // viewport's width and grows downwards.
  crt->setAnchors(Vec2(0, 1), Vec2(1, 1));
  crt->setPivot(Vec2(0.5f, 1));
  crt->setSizeDelta(Vec2(0, 0));
  auto* grid = content->addComponent<GridLayout>();
  // Three cells fill the viewport's width exactly: 3 x 92 + 2 x 8 spacing + 2 x 8 padding = 308,
  // which is colW - 32. Changing one of these numbers means changing the others.
  grid->columns = 3;
  grid->cellSize = Vec2(92, 64);
  grid->spacing = Vec2(8, 8);
  grid->padding = Vec4(8, 8, 8, 8);
  grid->fitHeight = true;
  sv->setContent(crt);
  // Eighteen tiles make six rows, 6 x 64 + 5 x 8 + 16 = 440 units high, more than the 236 of the
  // viewport, so there is something to scroll.
  for (int i = 1; i <= 18; ++i) {
    // Runs from accent at i % 6 = 0 to warm at 5 and then starts over, so item 5 is fully warm and
    // item 6 is back to accent.
    Color tint = lerp(kAccent, kWarm, float(i % 6) / 5.0f);
    Button* tile = g.button(content, "Item " + formatInt(i), Vec2(0, 0), Vec2(92, 64), tint * 0.85f + kCard * 0.15f);
    tile->addListener([say, i] { say("Picked item " + formatInt(i)); });
  }

  GameObject* layouts = g.card(bg, "Layouts", Vec2(x3, top + 315), Vec2(colW, 210));
  GameObject* row = g.rect("Row", layouts, Vec2(16, 50), Vec2(colW - 32, 40));
  auto* h = row->addComponent<HorizontalLayout>();
  h->spacing = 8;
  h->childAlignment = ChildAlignment::MiddleLeft;
  // The chips take 58 + 58 + 74 + 64 = 254 units plus three gaps of 8, which makes 278 and fits
  // the row's 308.
  for (auto [word, w] : {std::pair{"One", 58.0f}, {"Two", 58.0f}, {"Three", 74.0f}, {"Four", 64.0f}}) {
    GameObject* chip = g.rect(word, row, Vec2(0, 0), Vec2(w, 34));
    g.image(chip, kAccent * 0.7f + kCard * 0.3f, g.small);
    g.text(g.fill("Label", chip), word, 17.0f, kText, TextAlign::Center);
  }
  // The height of 96 would hold three rows, 3 x 28 + 2 x 6, so the list still fits if the hidden
  // row is switched on.
  GameObject* list = g.rect("List", layouts, Vec2(16, 100), Vec2(colW - 32, 96));
  auto* v = list->addComponent<VerticalLayout>();
  v->spacing = 6;
  v->controlChildWidth = true;
  const char* rows[] = {"First row", "Hidden row", "Third row (the hidden one is skipped)"};
  for (int i = 0; i < 3; ++i) {
    GameObject* item = g.rect(rows[i], list, Vec2(0, 0), Vec2(100, 28));
    g.image(item, kWell, g.small);
    g.text(g.fill("Label", item, Vec4(10, 10, 0, 0)), rows[i], 16.0f, kText);
    // Deactivated only after it is fully built, so switching it on again needs no further setup.
    if (i == 1) item->setActive(false);
  }

  // Gives the widgets their rectangles now, so a caller can read them before the first frame. The
  // system is present, as the first line of this function adds it when missing.
  UiSystem::of(scene)->layoutNow();
  return root;
}

}  // namespace engine::ui
