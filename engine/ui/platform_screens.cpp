/*
 * Builds two full-screen overlays from canvas objects and keeps them in step with the platform
 * layer: a card for local adverts and a browser for picking a file. Icons and a picture are
 * computed in code, and small helpers turn corner offsets into panels, labels and buttons. Once
 * per step the adverts are given the card as presenter, and the picker compares the browser's
 * state with its last snapshot, redrawing when they differ. Taps run the other way, from button
 * listeners into the browser or the advert's handlers. Each overlay holds its canvas by a
 * reference that may turn up empty, and then builds itself again when next needed.
 */
#include "engine/ui/platform_screens.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/core/text.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/font.hpp"
#include "engine/ui/build_helpers.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/gallery.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"

namespace engine::ui {

namespace fs = std::filesystem;

namespace {

// ---- drawing in code ----------------------------------------------------------------------

// RGBA averaged over 4 x 4 samples per pixel of `shade(x, y)` (pixel units, y up).
TexturePtr paint(int w, int h, const std::function<Color(float, float)>& shade, const std::string& name) {
  auto tex = Texture::create(w, h);
  tex->setName(name);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color sum(0, 0, 0, 0);
      // The samples sit at the centres of a 4 x 4 grid, at 0.125, 0.375, 0.625 and 0.875 within
      // the pixel, so a shape edge crossing it comes out as one of several steps and not as a hard
      // jump.
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          Color c = shade(float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f);
          sum = Color(sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a);
        }
      tex->setPixel(x, y, Color(sum.r / 16.0f, sum.g / 16.0f, sum.b / 16.0f, sum.a / 16.0f));
    }
  tex->apply();
  return tex;
}

// A white 64 x 64 icon whose alpha is `coverage(x, y)`, tinted by the image that shows it.
SpritePtr icon(const std::function<float(Vec2)>& coverage, const std::string& name) {
  // The colour is white even where coverage is 0, so averaging at an edge changes alpha alone: a
  // pixel with 8 of its 16 samples covered becomes (1, 1, 1, 0.5).
  return Sprite::fromTexture(paint(
      64, 64, [&](float x, float y) { return Color(1, 1, 1, coverage(Vec2(x, y))); }, name));
}

// Projects p onto the line and clamps the result to the segment, which gives strokes round ends.
// For a = (20, 38), b = (44, 38) and p = (47, 38), t is 1.125, clamped to 1, and the distance is
// 3. The two ends must differ, as the squared length is a divisor.
float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 ab = b - a;
  float t = clamp01(glm::dot(p - a, ab) / glm::dot(ab, ab));
  return glm::length(p - (a + ab * t));
}

// dx and dy say how far p reaches into a corner zone and are 0 along the straight sides. In a 10 x
// 10 box with r = 4, (1, 1) gives 3 and 3, and 18 > 16 puts it outside; (2, 2) gives 8 and is
// inside. The radius should be at most half the shorter side, or points in the middle get a
// distance too.
bool inRoundedBox(Vec2 p, Vec2 lo, Vec2 hi, float r) {
  float dx = std::max({lo.x + r - p.x, p.x - (hi.x - r), 0.0f});
  float dy = std::max({lo.y + r - p.y, p.y - (hi.y - r), 0.0f});
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && dx * dx + dy * dy <= r * r;
}

bool inDisc(Vec2 p, Vec2 c, float r) { return glm::dot(p - c, p - c) <= r * r; }

// Folder: a back panel with its tab, and a brighter front flap.
SpritePtr folderIcon() {
  return icon(
      [](Vec2 p) {
        // The flap is tested first so its full alpha wins over the panel behind it. The fainter
        // 0.6 is left for the strip above y = 40 and for the tab, which reaches y = 52.
        if (inRoundedBox(p, Vec2(4, 8), Vec2(60, 40), 5)) return 1.0f;
        if (inRoundedBox(p, Vec2(4, 12), Vec2(60, 46), 5) || inRoundedBox(p, Vec2(6, 38), Vec2(28, 52), 4)) return 0.6f;
        return 0.0f;
      },
      "ui-icon-folder");
}

// Page with a folded corner and three lines of "text".
SpritePtr fileIcon() {
  return icon(
      [](Vec2 p) {
        if (!inRoundedBox(p, Vec2(12, 4), Vec2(52, 60), 4)) return 0.0f;
        // The line x + y = 98 runs from (52, 46) to (38, 60) and halves the corner square. It must
        // be tested before the fold, which would otherwise fill the whole square and hide the cut.
        if (p.x + p.y > 98.0f) return 0.0f;              // the cut corner
        if (p.x >= 38.0f && p.y >= 46.0f) return 0.55f;  // the fold
        for (float y : {38.0f, 29.0f, 20.0f})
          if (segmentDistance(p, Vec2(20, y), Vec2(44, y)) <= 1.6f) return 0.45f;
        return 1.0f;
      },
      "ui-icon-file");
}

// The roof's edge falls 24 units over the 26 from ridge to eave: y is 56 at x = 32, 44 at x = 19
// and 32 at x = 6. The door is cut out of the union of roof and body.
SpritePtr houseIcon() {
  return icon(
      [](Vec2 p) {
        // Roof: the triangle (6, 32) (32, 56) (58, 32).
        bool roof = p.y >= 32.0f && p.y <= 56.0f - std::fabs(p.x - 32.0f) * (24.0f / 26.0f);
        // The body rises to y = 34, two units into the roof that starts at 32, so no gap shows
        // where they meet.
        bool body = p.x >= 13 && p.x <= 51 && p.y >= 6 && p.y <= 34;
        bool door = p.x >= 27 && p.x <= 37 && p.y >= 6 && p.y <= 22;
        return (roof || body) && !door ? 1.0f : 0.0f;
      },
      "ui-icon-house");
}

SpritePtr upArrowIcon() {
  return icon(
      [](Vec2 p) {
        // The smallest of the distances makes the union of the three strokes, and the threshold
        // below is half the stroke's width. The shaft stops 2 units under the tip, where the head
        // covers its round end.
        float d =
            std::min({segmentDistance(p, Vec2(32, 10), Vec2(32, 50)), segmentDistance(p, Vec2(32, 52), Vec2(15, 35)),
                      segmentDistance(p, Vec2(32, 52), Vec2(49, 35))});
        return d <= 4.5f ? 1.0f : 0.0f;
      },
      "ui-icon-up");
}

SpritePtr crossIcon() {
  return icon(
      [](Vec2 p) {
        float d =
            std::min(segmentDistance(p, Vec2(18, 18), Vec2(46, 46)), segmentDistance(p, Vec2(18, 46), Vec2(46, 18)));
        return d <= 4.0f ? 1.0f : 0.0f;
      },
      "ui-icon-close");
}

// The advert's picture: hills under a sky with a sun and a cloud, rounded corners.
SpritePtr advertPicture() {
  // Painted back to front: sky, halo, sun, cloud, far hill, near hill. Each later test overwrites
  // the colour so far, so the order of the tests is the order of depth.
  const int w = 256, h = 128;
  auto over = [](Color below, Color top, float a) { return lerp(below, top, a); };
  auto tex = paint(
      w, h,
      [&](float x, float y) {
        Vec2 p(x, y);
        if (!inRoundedBox(p, Vec2(0, 0), Vec2(float(w), float(h)), 10)) return Color(0, 0, 0, 0);
        float t = y / float(h);
        Color c = lerp(Color(0.86f, 0.94f, 1.0f, 1), Color(0.42f, 0.70f, 0.95f, 1), t);
        float sun = glm::length(p - Vec2(196, 90));
        // The halo fades from the sun's centre to nothing at 30 units. At the disc's rim, 17 units
        // out, its strength is 0.35 * (1 - 17 / 30), about 0.15.
        if (sun <= 30.0f) c = over(c, Color(1.0f, 0.95f, 0.7f, 1), 0.35f * (1.0f - sun / 30.0f));
        if (sun <= 17.0f) c = Color(1.0f, 0.84f, 0.28f, 1);
        if (inDisc(p, Vec2(56, 92), 10) || inDisc(p, Vec2(71, 98), 14) || inDisc(p, Vec2(88, 93), 10) ||
            inRoundedBox(p, Vec2(46, 82), Vec2(98, 96), 6))
          c = Color(1, 1, 1, 1);
        // The far hill's edge swings between y = 42 and 66, and the near one's between 14 and 46.
        // The sun's disc reaches down to 73 and the cloud to 82, so both stay clear of the hills.
        if (y < 54.0f + 12.0f * std::sin(x * 0.03f + 0.8f)) c = Color(0.47f, 0.74f, 0.47f, 1);
        if (y < 30.0f + 16.0f * std::sin(x * 0.02f + 3.4f)) c = Color(0.27f, 0.58f, 0.34f, 1);
        return c;
      },
      "ui-advert-picture");
  return Sprite::fromTexture(tex);
}

// The lookup runs on the first call and its result is kept for the run, fallback included. A font
// that is not found and one that fails to load both end at the default font.
FontPtr boldFont() {
  static FontPtr font = [] {
    std::string path = Font::findSystemFont("DejaVuSans-Bold.ttf");
    FontPtr f = path.empty() ? nullptr : Font::load(path);
    return f ? f : Font::defaultFont();
  }();
  return font;
}

// ---- building -----------------------------------------------------------------------------

const Color kBackground{0.08f, 0.09f, 0.12f, 1.0f};
const Color kCard{0.15f, 0.17f, 0.21f, 1.0f};
const Color kWell{0.10f, 0.11f, 0.14f, 1.0f};
const Color kRaised{0.22f, 0.25f, 0.31f, 1.0f};
const Color kAccent{0.33f, 0.56f, 0.96f, 1.0f};
const Color kFolder{0.98f, 0.78f, 0.30f, 1.0f};
const Color kText{0.92f, 0.93f, 0.95f, 1.0f};
const Color kMuted{0.58f, 0.62f, 0.70f, 1.0f};
const Color kWarning{0.98f, 0.62f, 0.40f, 1.0f};
// White with zero alpha: a row or place keeps its background image and shows nothing until it is
// given the accent colour.
const Color kClear{1.0f, 1.0f, 1.0f, 0.0f};

const Color kPaper{0.97f, 0.97f, 0.98f, 1.0f};
const Color kInk{0.12f, 0.13f, 0.16f, 1.0f};
const Color kInkMuted{0.42f, 0.45f, 0.51f, 1.0f};

// Drawn once per run; textures let go of their GL copies safely at exit.
struct Sprites {
  SpritePtr rounded = roundedRectSprite(14);
  SpritePtr small = roundedRectSprite(6);
  SpritePtr disc = discSprite();
  SpritePtr folder = folderIcon();
  SpritePtr file = fileIcon();
  SpritePtr house = houseIcon();
  SpritePtr up = upArrowIcon();
  SpritePtr cross = crossIcon();
  SpritePtr picture = advertPicture();
};

// A static inside the function is built at the first call, so the drawing waits until a screen is
// built and does not run during program start.
const Sprites& sprites() {
  static const Sprites s;
  return s;
}

// A rectangle between two corners relative to its anchor box: `lo` from the box's lower
// left, `hi` from its upper right (negative insets), in canvas units.
GameObject* node(Scene& scene, const std::string& name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 lo,
                 Vec2 hi, Vec2 pivot = Vec2(0.5f)) {
  // Anchors and pivot go first, because lo and hi are meant relative to the anchor box they
  // define.
  GameObject* o = scene.createObject(name, parent);
  auto* r = o->addComponent<RectTransform>();
  r->setAnchors(anchorMin, anchorMax);
  r->setPivot(pivot);
  r->setOffsetMin(lo);
  r->setOffsetMax(hi);
  return o;
}

// A rectangle placed by its top-left corner, in units right and down from the parent's top left.
GameObject* topLeft(Scene& scene, const std::string& name, GameObject* parent, Vec2 at, Vec2 size) {
  // Turns "down" into negative y, as the canvas has y up. A place of (24, 14) with size (320, 28)
  // becomes the corners (24, -42) and (344, -14) from the parent's top left.
  return node(scene, name, parent, Vec2(0, 1), Vec2(0, 1), Vec2(at.x, -at.y - size.y), Vec2(at.x + size.x, -at.y),
              Vec2(0, 1));
}

// Right and top insets are negated because they count from the upper right corner: Vec4(14, 14, 0,
// 0) gives the offsets (14, 0) and (-14, 0).
GameObject* stretch(Scene& scene, const std::string& name, GameObject* parent, Vec4 inset = Vec4(0.0f)) {
  // inset: left, right, top, bottom
  return node(scene, name, parent, Vec2(0), Vec2(1), Vec2(inset.x, inset.w), Vec2(-inset.y, -inset.z));
}

UiImage* image(GameObject* o, const Color& c, const SpritePtr& s = nullptr, ImageType t = ImageType::Sliced) {
  return addImage(o, c, s, t);
}

UiText* text(GameObject* o, const std::string& s, float size, const Color& c, TextAlign a = TextAlign::Left) {
  return addText(o, s, size, c, a);
}

// Makes an existing object into a button. With an empty caption no label is created, and the
// caller puts its own icon or text inside.
Button* button(Scene& scene, const std::string& name, GameObject* o, const Color& c, const std::string& caption) {
  image(o, c, sprites().small);
  auto* b = o->addComponent<Button>();
  if (!caption.empty()) {
    UiText* t = text(stretch(scene, "Label", o), caption, 19.0f, kText, TextAlign::Center);
    // The label covers the whole button, so it must not be the thing a touch hits.
    t->setRaycastTarget(false);
  }
  o->setName(name);
  return b;
}

GameObject* canvasRoot(Scene& scene, const std::string& name, int order) {
  GameObject* root = scene.createObject(name);
  root->addComponent<RectTransform>();
  root->addComponent<Canvas>()->setSortOrder(order);
  return root;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a letter stored as C3 A9
// counts once. Invalid input is not detected.
std::size_t codePoints(std::string_view s) {
  return std::size_t(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Width of `s` in the label's font, in units (a rough guess without a font).
float fitWidth(const UiText& label, const std::string& s) {
  // Without a font, ten code points at size 18 count as 0.6 * 18 * 10 = 108 units.
  const FontPtr& font = label.font();
  return font ? font->measureWidth(s, label.fontSize()) : 0.6f * label.fontSize() * float(codePoints(s));
}

// The longest middle-shortened form of `s` that fits `width` units in the label's font.
std::string fitText(const UiText& label, const std::string& s, float width) {
  auto widthOf = [&](const std::string& x) { return fitWidth(label, x); };
  if (widthOf(s) <= width) return s;
  // Binary search on the length in code points: lo is the longest length taken to fit, hi one that
  // does not, as the test above showed for the full name. From 1 and 10, if 5 fits, 7 does not and
  // 6 does, the search ends at 6. Length 1 is never measured, so a very small width still returns
  // that form.
  std::size_t lo = 1, hi = codePoints(s);
  while (lo + 1 < hi) {
    std::size_t mid = (lo + hi) / 2;
    (widthOf(shortenName(s, mid)) <= width ? lo : hi) = mid;
  }
  return shortenName(s, lo);
}

std::string kindOf(const BrowserEntry& e) {
  if (e.folder) return "Folder";
  std::string ext = e.path.extension().string();
  // Covers names without an extension as well as names that end in a dot, whose extension is the
  // dot alone.
  if (ext.size() < 2) return "File";
  std::string out;
  // Only a to z change, so the bytes of other UTF-8 letters pass through whole and the locale
  // plays no part: ".jpeg" becomes "JPEG file".
  for (char c : ext.substr(1)) out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  return out + " file";
}

std::string describeFilter(const FileFilter& f) {
  if (f.extensions.empty()) return "Showing all files";
  std::string out = "Showing ";
  for (std::size_t i = 0; i < f.extensions.size(); ++i) out += (i ? ", " : "") + f.extensions[i];
  return out + " files";
}

// Drops presses begun before a screen opened and takes the focus from any text field, so that
// neither goes on acting on the UI beneath. A scene without a UiSystem is left alone.
void cancelPressesFor(Scene& scene) {
  if (UiSystem* ui = UiSystem::of(scene)) {
    ui->cancelAllPresses();
    ui->setFocusedField(nullptr);
  }
}

// Layout of the picker, in canvas units (the canvas is always 1100 wide).
constexpr float kMargin = 24.0f;
constexpr float kSidebarWidth = 200.0f;
// 24 + 200 + 20 = 244, the left edge shared by the up button and the list.
constexpr float kListLeft = kMargin + kSidebarWidth + 20.0f;
constexpr float kTopBar = 88.0f;
constexpr float kPathHeight = 44.0f;
constexpr float kListTop = kTopBar + kPathHeight + 12.0f;
constexpr float kBottomBar = 88.0f;
constexpr float kRowHeight = 44.0f;
// On 21:9 the canvas is about 471 units high, which leaves 295 for the panel between the two bars.
// The caption strip of 42, six places and five gaps of 2 take 268; a seventh place would need 306.
constexpr float kPlaceHeight = 36.0f;  // six places fit the panel on a 21:9 screen
constexpr float kRowPadding = 6.0f;
constexpr float kNameLeft = 52.0f;
constexpr float kKindWidth = 120.0f;
// 1100 - 244 - 24 - 12 = 820, the width of a row inside the padding on both sides.
constexpr float kListInnerWidth = Canvas::kDefaultReferenceWidth - kListLeft - kMargin - 2.0f * kRowPadding;
// 820 - 52 - 120 - 16 = 632. It must match the offsets of the "Name" node in row(), since
// refresh() shortens names to this width.
constexpr float kNameWidth = kListInnerWidth - kNameLeft - kKindWidth - 16.0f;
constexpr float kPathLeft = kListLeft + 66.0f;  // after the up button
// 1100 - 310 - 24 - 28 = 738, where 28 is the label's inset of 14 on each side.
constexpr float kPathTextWidth = Canvas::kDefaultReferenceWidth - kPathLeft - kMargin - 28.0f;
constexpr float kAnswersWidth = 320.0f;  // cancel and choose
// 722 units, 10 less than the "Selected" label really has, which keeps the shortened text off the
// buttons.
constexpr float kSelectedWidth = Canvas::kDefaultReferenceWidth - 2.0f * kMargin - kAnswersWidth - 10.0f;

// The advert card, in canvas units.
constexpr float kCardWidth = 560.0f;
constexpr float kCardMaxHeight = 440.0f;
constexpr float kCardMinHeight = 330.0f;
constexpr float kCardMinWidth = 420.0f;
constexpr float kPictureMargins = 132.0f + 54.0f;  // below and above the picture

}  // namespace

// ---- AdvertCard ---------------------------------------------------------------------------

AdvertCard::AdvertCard(Scene& scene) : scene_(scene) { build(); }

// The canvas lives in the scene, so it has to be destroyed here. If it is already gone the
// reference is empty and there is nothing to do.
AdvertCard::~AdvertCard() {
  if (GameObject* r = root_.get()) scene_.destroy(r);
}

// Runs from the constructor and again from present() when the canvas has gone. It sets the raw
// widget pointers anew, so these may be used only while root_ is filled.
void AdvertCard::build() {
  Scene& s = scene_;
  GameObject* root = canvasRoot(s, "CanvasAdvert", canvas_order::kAdvert);
  root_ = root->ref();

  // The backdrop is a raycast target over the whole screen: every touch lands here.
  GameObject* backdrop = stretch(s, "Backdrop", root);
  image(backdrop, Color(0.02f, 0.03f, 0.05f, 0.78f));

  GameObject* card = node(s, "Card", backdrop, Vec2(0.5f), Vec2(0.5f), Vec2(-kCardWidth / 2, -kCardMaxHeight / 2),
                          Vec2(kCardWidth / 2, kCardMaxHeight / 2));
  card_ = card->getComponent<RectTransform>();
  image(card, kPaper, sprites().rounded);
  // The card itself is the click target. The close button is a separate Button on top of it with
  // its own listener.
  auto* body = card->addComponent<Button>();
  body->colors().highlighted = Color::white();
  body->colors().pressed = Color(0.93f, 0.94f, 0.96f, 1.0f);
  body->addListener([this] { onClick(); });

  text(topLeft(s, "Caption", card, Vec2(24, 14), Vec2(320, 28)), "Advertisement", 15.0f, kInkMuted);

  // The insets of 132 below and 54 above are the two parts of kPictureMargins, from which frame()
  // works out the card's width. Change them together.
  GameObject* picture = node(s, "Picture", card, Vec2(0), Vec2(1), Vec2(24, 132), Vec2(-24, -54));
  image(picture, Color::white(), sprites().picture, ImageType::Simple);

  GameObject* title = node(s, "Title", card, Vec2(0), Vec2(1, 0), Vec2(24, 86), Vec2(-24, 122));
  title_ = text(title, "", 26.0f, kInk);
  title_->setFont(boldFont());
  title_->setOverflow(TextOverflow::Ellipsis);
  GameObject* line = node(s, "Body", card, Vec2(0), Vec2(1, 0), Vec2(24, 56), Vec2(-24, 84));
  body_ = text(line, "", 17.0f, kInkMuted);
  body_->setOverflow(TextOverflow::Ellipsis);

  GameObject* footer = node(s, "Footer", card, Vec2(0), Vec2(1, 0), Vec2(24, 24), Vec2(-200, 46));
  footer_ = text(footer, "", 13.0f, kInkMuted);
  footer_->setOverflow(TextOverflow::Ellipsis);
  GameObject* countdown = node(s, "Countdown", card, Vec2(1, 0), Vec2(1, 0), Vec2(-196, 24), Vec2(-24, 46));
  countdown_ = text(countdown, "", 13.0f, kInkMuted, TextAlign::Right);

  GameObject* track = node(s, "Time", card, Vec2(0), Vec2(1, 0), Vec2(24, 14), Vec2(-24, 18));
  timeTrack_ = track->ref();
  image(track, Color(0.85f, 0.87f, 0.90f, 1.0f));
  timeBar_ = image(stretch(s, "Left", track), kAccent);
  // The filled type lets showCountdown() shorten the bar through its fill amount, without touching
  // the layout.
  timeBar_->setType(ImageType::Filled);

  GameObject* close = node(s, "Close", card, Vec2(1), Vec2(1), Vec2(-54, -54), Vec2(-12, -12));
  image(close, kInk, sprites().disc, ImageType::Simple);
  close_ = close->addComponent<Button>();
  close_->addListener([this] { onClose(); });
  UiImage* cross = image(stretch(s, "Cross", close, Vec4(12)), Color::white(), sprites().cross, ImageType::Simple);
  cross->setRaycastTarget(false);

  root->setActive(false);
}

bool AdvertCard::showing() const {
  GameObject* r = root_.get();
  return r && r->activeSelf();
}

void AdvertCard::present(const AdCard& card, AdPresenterHandlers handlers) {
  // The widgets used below belong to the canvas, so a lost canvas must be rebuilt before the first
  // of them is touched.
  if (!root_) build();
  shown_ = card;
  handlers_ = std::move(handlers);
  elapsed_ = 0.0;
  title_->setText(card.title.empty() ? "Advertisement" : card.title);
  body_->setText(card.body);
  // Unit ids are settings kept out of sight: the footer names the network and placement.
  std::string source = card.network;
  // The separator, a middle dot in UTF-8, is added only between two texts, so a missing network or
  // placement leaves no stray dot.
  if (!card.placement.empty()) source += (source.empty() ? "" : " \xC2\xB7 ") + card.placement;
  footer_->setText(source);
  showCountdown();
  root_->setActive(true);
  // The presses are cancelled by the next frame() and not here. hide() clears the flag, so a card
  // that is gone by then leaves presses alone.
  cancelPending_ = true;
}

// Takes the card down without a word to the caller: the handlers are emptied first, so closed is
// not called. onClose() is the path that reports.
void AdvertCard::dismiss() {
  handlers_ = {};
  hide();
}

void AdvertCard::hide() {
  cancelPending_ = false;
  if (GameObject* r = root_.get()) r->setActive(false);
}

void AdvertCard::update(double realDt) {
  if (!showing()) return;
  // A negative time step counts as zero, so the countdown can't run backwards.
  elapsed_ += std::max(0.0, realDt);
  showCountdown();
}

// Only displays the time; reaching zero does not close the card here. With 5 s in all and 1.2 s
// gone, 3.8 s are left: the text rounds up to "Closes in 4 s" and the bar stands at 0.76.
void AdvertCard::showCountdown() {
  const bool timed = shown_.closesAfter > 0.0;
  timeTrack_->setActive(timed);
  countdown_->gameObject().setActive(timed);
  // Leaving here for cards without a time limit also keeps the division below away from zero.
  if (!timed) return;
  double left = std::max(0.0, shown_.closesAfter - elapsed_);
  countdown_->setText("Closes in " + formatInt(int(std::ceil(left))) + " s");
  timeBar_->setFillAmount(float(left / shown_.closesAfter));
}

void AdvertCard::frame() {
  // A card taken away by someone else still counts as closed, once.
  if (!root_ && handlers_.closed) {
    // The handler is moved out and the rest cleared before the call. It may present a new card,
    // whose handlers would be wiped if the clearing came afterwards.
    auto closed = std::move(handlers_.closed);
    handlers_ = {};
    closed();
    return;
  }
  if (!showing()) return;
  if (UiSystem* ui = UiSystem::of(scene_)) {
    // Fit the card to short screens (wide windows give a low canvas).
    Vec2 screen = ui->screenSize();
    // The canvas has a fixed width, so its height follows the screen's shape: 1100 * 720 / 1280 =
    // 618.75 units. A screen width of 0 gives 0, which the clamp below turns into the smallest
    // card.
    float units = screen.x > 0.0f ? root_->getComponent<Canvas>()->referenceWidth() * screen.y / screen.x : 0.0f;
    // At 1280 x 720 the height is capped at 440 and the width becomes 2 * (440 - 186) + 48 = 556,
    // where 48 is the picture's two side insets. At 2520 x 1080 the card is about 407 high and 491
    // wide. From a height of 372 down, the width stays at its minimum of 420.
    float h = std::clamp(units - 64.0f, kCardMinHeight, kCardMaxHeight);
    // A lower card narrows too, so the picture keeps its 2:1 shape.
    float w = std::clamp(2.0f * (h - kPictureMargins) + 48.0f, kCardMinWidth, kCardWidth);
    card_->setSizeDelta(Vec2(w, h));
  }
  if (cancelPending_) {
    cancelPending_ = false;
    cancelPressesFor(scene_);
  }
}

// The handlers are emptied and the card hidden before closed runs, so the callback can present the
// next card at once and a second close finds nothing to call.
void AdvertCard::onClose() {
  auto closed = std::move(handlers_.closed);
  handlers_ = {};
  hide();
  if (closed) closed();
}

// Calls a copy, which stays alive even if the handler dismisses the card and so empties handlers_.
// The card stays up after a click unless the handler takes it down.
void AdvertCard::onClick() {
  if (auto clicked = handlers_.clicked) clicked();
}

// ---- FilePickerScreen ---------------------------------------------------------------------

FilePickerScreen::FilePickerScreen(Scene& scene) : scene_(scene) { build(); }

FilePickerScreen::~FilePickerScreen() {
  if (GameObject* r = root_.get()) scene_.destroy(r);
}

void FilePickerScreen::build() {
  Scene& s = scene_;
  // After a lost canvas these lists refer to objects that no longer exist. Clearing them makes
  // row() and refreshPlaces() create new ones, and the empty snapshot forces a refresh.
  rows_.clear();
  places_.clear();
  shown_.reset();
  GameObject* root = canvasRoot(s, "CanvasFilePicker", canvas_order::kFilePicker);
  root_ = root->ref();
  GameObject* bg = stretch(s, "Background", root);
  image(bg, kBackground);

  UiText* title = text(topLeft(s, "Title", bg, Vec2(kMargin, 18), Vec2(480, 48)), "Choose a file", 30.0f, kText);
  title->setFont(boldFont());
  // The 440 units are the widest the chip may get; refresh() moves its left edge in to suit the
  // text.
  GameObject* chip = node(s, "Filter", bg, Vec2(1), Vec2(1), Vec2(-kMargin - 440, -62), Vec2(-kMargin, -24));
  filterChip_ = chip->getComponent<RectTransform>();
  image(chip, kCard, sprites().small);
  filter_ = text(stretch(s, "Label", chip, Vec4(14, 14, 0, 0)), "", 16.0f, kMuted, TextAlign::Right);
  filter_->setOverflow(TextOverflow::Ellipsis);

  // Quick places down the left.
  GameObject* side =
      node(s, "Places", bg, Vec2(0), Vec2(0, 1), Vec2(kMargin, kBottomBar), Vec2(kMargin + kSidebarWidth, -kTopBar));
  image(side, kCard, sprites().rounded);
  text(topLeft(s, "Caption", side, Vec2(16, 10), Vec2(kSidebarWidth - 32, 28)), "Places", 15.0f, kMuted);
  // Starts with no height, 42 units below the panel's top to clear the caption. With the pivot at
  // the top, the fitted height extends downwards.
  GameObject* list = node(s, "List", side, Vec2(0, 1), Vec2(1, 1), Vec2(0, -42), Vec2(0, -42), Vec2(0.5f, 1));
  auto* v = list->addComponent<VerticalLayout>();
  v->spacing = 2;
  v->padding = Vec4(8, 8, 0, 8);
  v->controlChildWidth = true;
  v->fitHeight = true;
  placesList_ = list->ref();

  // The current folder, with "up" before it.
  GameObject* up = topLeft(s, "Up", bg, Vec2(kListLeft, kTopBar), Vec2(56, kPathHeight));
  up_ = button(s, "Up", up, kRaised, "");
  UiImage* arrow = image(stretch(s, "Arrow", up, Vec4(16, 16, 10, 10)), kText, sprites().up, ImageType::Simple);
  arrow->setRaycastTarget(false);
  arrow->setPreserveAspect(true);
  up_->addListener([this] { goUp(); });
  GameObject* path = node(s, "Path", bg, Vec2(0, 1), Vec2(1, 1), Vec2(kPathLeft, -kTopBar - kPathHeight),
                          Vec2(-kMargin, -kTopBar), Vec2(0, 1));
  image(path, kWell, sprites().small);
  path_ = text(stretch(s, "Label", path, Vec4(14, 14, 0, 0)), "", 17.0f, kText);

  // The folder's entries.
  GameObject* well = node(s, "Entries", bg, Vec2(0), Vec2(1), Vec2(kListLeft, kBottomBar), Vec2(-kMargin, -kListTop));
  image(well, kWell, sprites().rounded);
  well->addComponent<RectMask>();
  scroll_ = well->addComponent<ScrollView>();
  GameObject* content = s.createObject("Content", well);
  auto* crt = content->addComponent<RectTransform>();
  crt->setAnchors(Vec2(0, 1), Vec2(1, 1));
  // The pivot at the top keeps the first row in place while the content's height changes with the
  // number of rows.
  crt->setPivot(Vec2(0.5f, 1));
  crt->setSizeDelta(Vec2(0, 0));
  auto* rowsLayout = content->addComponent<VerticalLayout>();
  rowsLayout->padding = Vec4(kRowPadding);
  rowsLayout->spacing = 2;
  rowsLayout->controlChildWidth = true;
  rowsLayout->fitHeight = true;
  content_ = crt;
  scroll_->setContent(crt);
  message_ = text(stretch(s, "Message", well, Vec4(24, 24, 0, 0)), "", 18.0f, kMuted, TextAlign::Center);
  message_->setWrap(true);
  message_->setRaycastTarget(false);

  // What is selected, and the answers.
  GameObject* sel = node(s, "Selected", bg, Vec2(0), Vec2(1, 0), Vec2(kMargin, 20), Vec2(-kMargin - kAnswersWidth, 68));
  selectedLabel_ = text(sel, "", 17.0f, kMuted);
  selectedLabel_->setOverflow(TextOverflow::Ellipsis);
  cancel_ = button(s, "Cancel",
                   node(s, "Cancel", bg, Vec2(1, 0), Vec2(1, 0), Vec2(-kMargin - 300, 20), Vec2(-kMargin - 160, 68)),
                   kRaised, "Cancel");
  cancel_->addListener([this] { cancelRequest(); });
  choose_ =
      button(s, "Choose", node(s, "Choose", bg, Vec2(1, 0), Vec2(1, 0), Vec2(-kMargin - 140, 20), Vec2(-kMargin, 68)),
             kAccent, "Choose");
  choose_->addListener([this] { chooseSelected(); });

  root->setActive(false);
}

bool FilePickerScreen::showing() const {
  GameObject* r = root_.get();
  return r && r->activeSelf();
}

FileBrowser* FilePickerScreen::browser() const { return picker_ ? picker_->browser() : nullptr; }

// Copies what the screen draws from the browser, so that sync() can find a change by comparison.
// The selection is left out, as it belongs to the screen and not to the browser.
FilePickerScreen::Shown FilePickerScreen::snapshot(const FileBrowser& b) {
  Shown s;
  s.folder = b.folder();
  s.extensions = b.filter().extensions;
  s.message = b.message();
  s.entries.reserve(b.entries().size());
  for (const BrowserEntry& e : b.entries()) s.entries.emplace_back(e.name, e.folder);
  for (const QuickPlace& p : b.places()) s.places.emplace_back(p.label, p.path);
  return s;
}

void FilePickerScreen::setVisible(bool visible) {
  if (GameObject* r = root_.get()) r->setActive(visible);
}

// Safe to call at any time with the current picker or null; it runs each step and again right
// after an answer. The picker is kept for the button listeners, so it must stay alive until the
// next call replaces it.
void FilePickerScreen::sync(BrowserFilePicker* picker) {
  picker_ = picker;
  FileBrowser* b = browser();
  // A null picker and one without an open browser are treated alike. The selection is dropped too,
  // so the next request starts with no file chosen.
  if (!b) {
    setVisible(false);
    shown_.reset();
    selected_.reset();
    return;
  }
  if (!root_) build();
  if (!showing()) {
    setVisible(true);
    selected_.reset();
    cancelPressesFor(scene_);
    refresh(true);
    return;
  }
  // Someone else moved the browser (or a new request replaced the old one).
  Shown now = snapshot(*b);
  // A change within the same folder keeps the scroll position; only a different folder starts from
  // the top.
  if (!shown_ || now != *shown_) refresh(!shown_ || now.folder != shown_->folder);
}

// Grows the pool of rows up to index i and never shrinks it. Fetch the reference anew for each
// index, as a later call may add rows.
FilePickerScreen::Row& FilePickerScreen::row(std::size_t i) {
  while (rows_.size() <= i) {
    const std::size_t index = rows_.size();
    GameObject* o = scene_.createObject("Entry", &content_->gameObject());
    auto* rt = o->addComponent<RectTransform>();
    rt->setAnchors(Vec2(0, 1), Vec2(0, 1));
    rt->setPivot(Vec2(0, 1));
    rt->setSizeDelta(Vec2(kListInnerWidth, kRowHeight));
    Row r;
    r.object = o->ref();
    r.background = image(o, kClear, sprites().small);
    // The listener holds the row's index and not its entry, so the row can be reused for another
    // folder; tapEntry() looks up what it stands for at that moment.
    o->addComponent<Button>()->addListener([this, index] { tapEntry(index); });
    GameObject* ic = node(scene_, "Icon", o, Vec2(0, 0.5f), Vec2(0, 0.5f), Vec2(12, -14), Vec2(40, 14));
    r.icon = image(ic, kFolder, nullptr, ImageType::Simple);
    r.icon->setRaycastTarget(false);
    r.name = text(node(scene_, "Name", o, Vec2(0), Vec2(1), Vec2(kNameLeft, 0), Vec2(-kKindWidth - 16, 0)), "", 18.0f,
                  kText);
    r.kind = text(node(scene_, "Kind", o, Vec2(1, 0), Vec2(1, 1), Vec2(-kKindWidth - 12, 0), Vec2(-12, 0)), "", 15.0f,
                  kMuted, TextAlign::Right);
    rows_.push_back(std::move(r));
  }
  return rows_[i];
}

void FilePickerScreen::refresh(bool scrollToTop) {
  FileBrowser* b = browser();
  if (!b) return;
  // Taken before drawing, so that a move made by this screen's own buttons is not seen as a change
  // by the next sync().
  shown_ = snapshot(*b);

  filter_->setText(describeFilter(b->filter()));
  // The chip hugs its text.
  const float chipWidth = std::min(fitWidth(*filter_, filter_->text()) + 28.0f, 440.0f);
  // Only the left edge moves. Text 150 units wide plus two insets of 14 makes a chip of 178, with
  // its left edge at -202.
  filterChip_->setOffsetMin(Vec2(-kMargin - chipWidth, filterChip_->offsetMin().y));
  path_->setText(fitText(*path_, b->folder().string(), kPathTextWidth));
  up_->setInteractable(b->canGoUp());

  const auto& entries = b->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const BrowserEntry& e = entries[i];
    Row& r = row(i);
    r.object->setName("Entry " + e.name);
    r.object->setActive(true);
    r.icon->setSprite(e.folder ? sprites().folder : sprites().file);
    r.icon->setColor(e.folder ? kFolder : kMuted);
    r.name->setText(fitText(*r.name, e.name, kNameWidth));
    r.kind->setText(kindOf(e));
  }
  // Rows left over from a longer folder are hidden and kept: after 10 entries, a folder with 3
  // switches off rows 3 to 9.
  for (std::size_t i = entries.size(); i < rows_.size(); ++i) rows_[i].object->setActive(false);

  std::string note;
  // The note in the middle is only for an empty list. When there are entries, the browser's
  // message goes to the label at the bottom, through refreshSelection().
  if (entries.empty()) {
    if (!b->message().empty()) note = b->message();
    else note = b->filter().extensions.empty() ? "This folder is empty." : "No folders or matching files here.";
  }
  message_->setText(note);
  message_->setColor(b->message().empty() ? kMuted : kWarning);
  message_->gameObject().setActive(!note.empty());

  // The selection outlives a refresh only if the same path is still listed as a file. This has to
  // come before refreshSelection(), which enables the choose button by it.
  if (selected_) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const BrowserEntry& e) { return !e.folder && e.path == *selected_; });
    if (it == entries.end()) selected_.reset();
  }
  refreshPlaces(*b);
  refreshSelection();
  if (scrollToTop) {
    content_->setAnchoredPosition(Vec2(0.0f));
    // Otherwise a list still gliding from the last scroll would move away from the top again.
    scroll_->stopMovement();
  }
}

// Buttons are rebuilt only when the number or the labels differ, with the object's name serving as
// the record of its label. A changed path alone needs no rebuild, as openPlace() reads it from the
// browser by index.
void FilePickerScreen::refreshPlaces(const FileBrowser& b) {
  const auto& places = b.places();
  bool same = places.size() == places_.size();
  for (std::size_t i = 0; same && i < places.size(); ++i)
    same = places_[i] && places_[i]->name() == "Place " + places[i].label;
  if (!same) {
    for (auto& p : places_)
      if (GameObject* o = p.get()) {
        // Switched off first, so the old button is out of sight and out of the layout whenever the
        // destruction takes effect.
        o->setActive(false);
        scene_.destroy(o);
      }
    places_.clear();
    for (std::size_t i = 0; i < places.size(); ++i) {
      GameObject* o = topLeft(scene_, "Place " + places[i].label, placesList_.get(), Vec2(0), Vec2(100, kPlaceHeight));
      button(scene_, "Place " + places[i].label, o, kClear, "");
      o->getComponent<Button>()->addListener([this, i] { openPlace(i); });
      GameObject* ic = node(scene_, "Icon", o, Vec2(0, 0.5f), Vec2(0, 0.5f), Vec2(10, -11), Vec2(32, 11));
      UiImage* img = image(ic, kMuted, i == 0 && places[i].label == "Home" ? sprites().house : sprites().folder,
                           ImageType::Simple);
      img->setRaycastTarget(false);
      UiText* t =
          text(node(scene_, "Label", o, Vec2(0), Vec2(1), Vec2(42, 0), Vec2(-8, 0)), places[i].label, 17.0f, kText);
      t->setOverflow(TextOverflow::Ellipsis);
      t->setRaycastTarget(false);
      places_.push_back(o->ref());
    }
  }
  // Normalising is done on the text alone, without the disk: "a/x/../b" and "a/b" compare equal,
  // while a symbolic link and its target do not.
  const fs::path here = b.folder().lexically_normal();
  for (std::size_t i = 0; i < places_.size(); ++i) {
    // Indexing both lists with i is valid because the step above leaves them the same size.
    bool current = places[i].path.lexically_normal() == here;
    places_[i]->getComponent<UiImage>()->setColor(current ? Color(kAccent.r, kAccent.g, kAccent.b, 0.35f) : kClear);
  }
}

void FilePickerScreen::refreshSelection() {
  FileBrowser* b = browser();
  if (!b) return;
  const auto& entries = b->entries();
  for (std::size_t i = 0; i < entries.size() && i < rows_.size(); ++i) {
    bool on = selected_ && !entries[i].folder && entries[i].path == *selected_;
    rows_[i].background->setColor(on ? Color(kAccent.r, kAccent.g, kAccent.b, 0.45f) : kClear);
  }
  // A selected file comes first, then the browser's message, then the plain default, so a warning
  // is covered while a file is selected.
  if (selected_) {
    selectedLabel_->setText(fitText(*selectedLabel_, "Selected: " + selected_->filename().string(), kSelectedWidth));
    selectedLabel_->setColor(kText);
  } else if (!b->message().empty() && !entries.empty()) {
    selectedLabel_->setText(b->message());
    selectedLabel_->setColor(kWarning);
  } else {
    selectedLabel_->setText("No file selected");
    selectedLabel_->setColor(kMuted);
  }
  choose_->setInteractable(selected_.has_value());
}

// The pool can be longer than the current folder, so the index is checked against the entries as
// well; a hidden leftover row is never returned.
GameObject* FilePickerScreen::entryRow(std::size_t index) const {
  FileBrowser* b = browser();
  if (!showing() || !b || index >= b->entries().size() || index >= rows_.size()) return nullptr;
  return rows_[index].object.get();
}

GameObject* FilePickerScreen::placeButton(const std::string& label) const {
  for (const auto& p : places_)
    if (p && p->name() == "Place " + label) return p.get();
  return nullptr;
}

void FilePickerScreen::tapEntry(std::size_t index) {
  FileBrowser* b = browser();
  if (!b || index >= b->entries().size()) return;
  const BrowserEntry& e = b->entries()[index];
  if (e.folder) {
    // enter() may replace the list that e refers into, so e is not read after this call.
    b->enter(index);
    selected_.reset();
    refresh(true);
  } else {
    selected_ = e.path;
    refreshSelection();
  }
}

void FilePickerScreen::goUp() {
  FileBrowser* b = browser();
  // If the browser could not go up, the selection and the scroll position stay as they were.
  if (!b || !b->up()) return;
  selected_.reset();
  refresh(true);
}

void FilePickerScreen::openPlace(std::size_t index) {
  FileBrowser* b = browser();
  if (!b || index >= b->places().size()) return;
  // A copy, so that open() is not handed a reference into the browser's own list while it changes
  // state.
  fs::path target = b->places()[index].path;
  b->open(target);
  selected_.reset();
  refresh(true);
}

void FilePickerScreen::chooseSelected() {
  FileBrowser* b = browser();
  if (!b || !selected_) return;
  const auto& entries = b->entries();
  // The selection is stored as a path, so its present index is looked up here. If the file is no
  // longer listed nothing is chosen, and the request stays open.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].folder && entries[i].path == *selected_) {
      // The loop ends right after this call, because choosing may close the browser that owns the
      // entries.
      picker_->choose(i);
      break;
    }
  sync(picker_);
}

void FilePickerScreen::cancelRequest() {
  if (!picker_) return;
  picker_->cancel();
  // Brings the screen in line with the picker at once, without waiting for the next step.
  sync(picker_);
}

// ---- PlatformScreens ----------------------------------------------------------------------

PlatformScreens::PlatformScreens(Scene& scene, Platform& platform) : platform_(platform), card_(scene), picker_(scene) {
  if (LocalAdverts* ads = platform_.localAdverts(); ads && !ads->isShowing()) ads->setPresenter(&card_);
}

PlatformScreens::~PlatformScreens() {
  // The adverts hold a plain pointer to the card, which is about to be destroyed, so it is
  // withdrawn even during a show.
  if (LocalAdverts* ads = platform_.localAdverts()) ads->setPresenter(nullptr);
}

// Needs to run every frame. The picker is asked for anew each time, so one that has been swapped
// or removed is picked up by sync() on the next step.
void PlatformScreens::step() {
  // The adverts may have been swapped since the last frame; a show in progress keeps the
  // presenter it started with.
  if (LocalAdverts* ads = platform_.localAdverts(); ads && !ads->isShowing()) ads->setPresenter(&card_);
  card_.frame();
  picker_.sync(platform_.browserPicker());
}

// Calling this twice for a scene gives back the first instance, and the platform passed the second
// time is not used. A UiSystem is added first if the scene has none.
PlatformScreens* installPlatformScreens(Scene& scene, Platform& platform) {
  if (auto* existing = scene.system<PlatformScreens>()) return existing;
  if (!UiSystem::of(scene)) scene.addSystem<UiSystem>(scene);
  return scene.addSystem<PlatformScreens>(scene, platform);
}

}  // namespace engine::ui
