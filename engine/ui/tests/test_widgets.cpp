// Widget state and notification rules: toggles, sliders, dropdowns, input fields.
#include "engine/ui/tests/ui_fixture.hpp"

using namespace engine;
using namespace engine::test;

using Widgets = UiFixture;

TEST_F(Widgets, ToggleNotifiesOnlyOnChangeAndShowsItsCheck) {
  GameObject* c = canvas("c");
  GameObject* o = image("toggle", c, {0, 0}, {100, 100});
  auto* t = o->addComponent<Toggle>();
  GameObject* check = image("check", o, {10, 10}, {80, 80});
  t->setCheckmark(check);
  std::vector<bool> seen;
  t->onValueChanged().subscribe([&](bool v) { seen.push_back(v); });
  EXPECT_FALSE(check->activeSelf());
  // The toggle starts off, so this is no change and calls nobody. Of the four sets here, the first
  // true is the one that notifies: the second repeats it and the last is silent.
  t->setIsOn(false);
  t->setIsOn(true);
  t->setIsOn(true);
  t->setIsOnWithoutNotify(false);
  EXPECT_EQ(seen, std::vector<bool>{true});
  // A silent set skips the listeners but still updates the checkmark.
  EXPECT_FALSE(check->activeSelf());
  tap(0, px({50, 50}));
  EXPECT_TRUE(t->isOn());
  EXPECT_TRUE(check->activeSelf());
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
}

namespace {
struct SliderFixture : UiFixture {
  Slider* slider = nullptr;
  std::vector<float> seen;
  // The range and rounding are set before the start value, so that start is held against the final
  // limits. The listener comes last, which keeps the setup out of seen.
  void build(float lo, float hi, bool whole, float start) {
    GameObject* c = canvas("c");
    GameObject* o = image("slider", c, {100, 100}, {400, 40});
    GameObject* fillArea = box("fill area", o, {0, 0}, {400, 40});
    GameObject* fill = image("fill", fillArea, {0, 0}, {0, 0});
    auto* frt = fill->getComponent<RectTransform>();
    // The anchors span the full height and no width. The slider then moves the fill's right anchor
    // and the handle's anchors along x to show the value.
    frt->setAnchors({0, 0}, {0, 1});
    // With no size of its own, the fill is exactly as wide as its anchors make it: at half value,
    // 200 of the area's 400.
    frt->setSizeDelta({0, 0});
    GameObject* handle = image("handle", fillArea, {0, 0}, {20, 0});
    auto* hrt = handle->getComponent<RectTransform>();
    hrt->setAnchors({0, 0}, {0, 1});
    hrt->setPivot({0.5f, 0.5f});
    hrt->setSizeDelta({20, 0});
    slider = o->addComponent<Slider>();
    slider->setFillRect(frt);
    slider->setHandleRect(hrt);
    slider->setMinValue(lo);
    slider->setMaxValue(hi);
    slider->setWholeNumbers(whole);
    slider->setValueWithoutNotify(start);
    slider->onValueChanged().subscribe([this](float v) { seen.push_back(v); });
  }
};
using SliderTest = SliderFixture;
}  // namespace

TEST_F(SliderTest, CodeSetsClampRoundAndNotifyOnlyOnChange) {
  build(6, 16, true, 10);
  // The steps run in order on one slider, so each starts from the value the step before it left.
  struct Step {
    const char* what;
    float set;
    bool silent;
    float value;
    std::vector<float> calls;  // all callbacks so far
  };
  const Step steps[] = {
      {"the same value", 10, false, 10, {}},
      {"above the maximum", 40, false, 16, {16}},
      {"above again: already there", 99, false, 16, {16}},
      {"a code set", 8, false, 8, {16, 8}},
      {"whole numbers round halves to even", 10.5f, false, 10, {16, 8, 10}},
      {"a silent set", 12, true, 12, {16, 8, 10}},
      {"a silent set clamps too", -5, true, 6, {16, 8, 10}},
  };
  // For example, 40 is clamped to 16 and notifies; 99 then clamps to the same 16 and stays quiet.
  // Comparing the whole log after each step also catches an extra call.
  for (const Step& s : steps) {
    if (s.silent) slider->setValueWithoutNotify(s.set);
    else slider->setValue(s.set);
    EXPECT_EQ(slider->value(), s.value) << s.what;
    EXPECT_EQ(seen, s.calls) << s.what;
  }
  // Narrowing the range re-clamps and tells.
  slider->setValueWithoutNotify(16);
  // The last logged call was 10, so finding 12 at the back proves that the new limit sent its own
  // notification.
  slider->setMaxValue(12);
  EXPECT_EQ(slider->value(), 12);
  EXPECT_EQ(seen.back(), 12);
}

TEST_F(SliderTest, PressAndDragMoveTheValueAndTheVisuals) {
  build(0.15f, 1.85f, false, 1.0f);
  // s turns the canvas units used in build() into the pixels that touches are injected in.
  float s = 1080.0f / 1100.0f;
  // The slider's left edge at half its height: x 100, and y 100 plus half of 40.
  Vec2 left(100 * s, 120 * s);
  in->injectTouchDown(0, left + Vec2(100 * s, 0));  // a quarter along
  frame();
  // A press at 100 of 400 units is 0.25 of the range of 1.7, so the value is 0.15 + 0.425 = 0.575.
  EXPECT_NEAR(slider->value(), 0.15f + 0.25f * 1.7f, 1e-4f);
  EXPECT_EQ(seen.size(), 1u) << "a press on the track sets the value";
  in->injectTouchMove(0, left + Vec2(104 * s, 0));  // under the drag threshold, yet a slider follows
  frame();
  EXPECT_NEAR(slider->value(), 0.15f + 0.26f * 1.7f, 1e-4f);
  // 900 units is far beyond the 400 of the track, so the value stops at the maximum.
  in->injectTouchMove(0, left + Vec2(900 * s, 0));
  frame();
  EXPECT_NEAR(slider->value(), 1.85f, 1e-5f);
  in->injectTouchUp(0, left + Vec2(900 * s, 0));
  frame();
  // One call for the press and one for each of the two moves; the release at the same spot adds
  // none.
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(slider->fillRect()->anchorMax().x, 1.0f);
  EXPECT_EQ(slider->handleRect()->anchorMin().x, 1.0f);
  slider->setNormalizedValue(0.5f);
  EXPECT_NEAR(slider->fillRect()->anchorMax().x, 0.5f, 1e-5f);
  // The anchor at 0.5 of the 400 unit fill area gives a width of 200.
  EXPECT_NEAR(slider->fillRect()->size().x, 200.0f, 1e-3f);
}

TEST_F(Widgets, DropdownSettersAndTheOpenList) {
  GameObject* c = canvas("c");
  GameObject* o = image("shape", c, {100, 400}, {300, 50});
  auto* d = o->addComponent<Dropdown>();
  GameObject* cap = box("caption", o, {0, 0}, {300, 50});
  d->setCaptionText(cap->addComponent<UiText>());
  std::vector<int> seen;
  d->onValueChanged().subscribe([&](int v) { seen.push_back(v); });
  d->clearOptions();
  d->addOptions({"Box", "Circle", "Capsule"});
  // Adding options selects nothing by hand, yet the caption already shows the first one.
  EXPECT_EQ(d->captionText()->text(), "Box");
  d->setValueWithoutNotify(2);
  d->setValue(2);
  EXPECT_TRUE(seen.empty()) << "silent set, then the same value";
  EXPECT_EQ(d->captionText()->text(), "Capsule");
  // 7 is clamped to 2, which is already the value, so the listener is not called.
  d->setValue(7);
  EXPECT_EQ(d->value(), 2) << "clamped to the last option";
  EXPECT_TRUE(seen.empty());

  // The middle of the dropdown: 100 + 150 across and 400 + 25 up.
  tap(0, px({250, 425}));
  ASSERT_TRUE(d->isOpen());
  // The open list has a canvas of its own, whose order has to exceed 20.
  EXPECT_GT(d->listRoot()->getComponent<Canvas>()->sortOrder(), 20);
  // The list opens below the dropdown: the second item is 1.5 items under its bottom edge.
  tap(0, px({250, 400 - 4 - 44 * 1.5f}));
  // That tap was at y 400 - 4 - 66 = 330, inside the second item, which reaches from 352 down to
  // 308. Picking it sets index 1, notifies once and closes the list.
  EXPECT_FALSE(d->isOpen());
  EXPECT_EQ(seen, std::vector<int>{1});
  EXPECT_EQ(d->captionText()->text(), "Circle");

  tap(0, px({250, 425}));
  ASSERT_TRUE(d->isOpen());
  // Closing without a pick keeps the value and calls nobody.
  tap(0, px({900, 100}));  // outside the list
  EXPECT_FALSE(d->isOpen());
  EXPECT_EQ(seen, std::vector<int>{1});
}

namespace {
struct FieldFixture : UiFixture {
  InputField* field = nullptr;
  std::vector<std::string> changes, ends;
  // The scene outlives these logs; tearing it down ends the edit.
  void TearDown() override {
    // The listener captures this and pushes into ends, so it has to be gone before that vector is.
    // field is null when a test never called build().
    if (field) field->onEndEdit().clear();
  }
  void build(ContentType type) {
    GameObject* c = canvas("c");
    GameObject* o = image("field", c, {100, 100}, {300, 50});
    field = o->addComponent<InputField>();
    GameObject* t = box("text", o, {0, 0}, {300, 50});
    field->setTextComponent(t->addComponent<UiText>());
    GameObject* ph = box("placeholder", o, {0, 0}, {300, 50});
    ph->addComponent<UiText>()->setText("Enter…");
    field->setPlaceholder(ph);
    field->setContentType(type);
    field->onValueChanged().subscribe([this](const std::string& s) { changes.push_back(s); });
    field->onEndEdit().subscribe([this](const std::string& s) { ends.push_back(s); });
  }
  // A click past the end of the text: the caret goes to the end.
  void focus() { tap(0, px({390, 125})); }
  // One text event per code point, as typing sends them.
  void type(const std::string& s) {
    // Splitting by code point and not by byte keeps a character such as é whole in a single event.
    for (char32_t c : decodeUtf8(s)) in->injectText(encodeUtf8(std::u32string(1, c)));
    // The injected events take effect in this frame, so callers can check the text right after
    // type().
    frame();
  }
};
using FieldTest = FieldFixture;
using S = std::vector<std::string>;
}  // namespace

TEST_F(FieldTest, IntegerFieldDropsOtherCharacters) {
  build(ContentType::Integer);
  focus();
  ASSERT_TRUE(field->focused());
  EXPECT_TRUE(in->textInputActive());
  type("12a");
  EXPECT_EQ(field->text(), "12");
  // The refused "a" leaves no entry: a dropped character is not a change.
  EXPECT_EQ(changes, (S{"1", "12"}));
  EXPECT_EQ(field->textComponent()->text(), "12");
  EXPECT_FALSE(field->placeholder()->activeSelf());
  // Home puts the caret before the 1, the one place where a sign is accepted.
  in->injectKey(Key::Home, true);
  in->injectText("-");
  in->injectText("-");  // one sign only
  in->injectKey(Key::Home, true, true);
  in->injectText("5");  // nothing goes in front of the sign
  frame();
  EXPECT_EQ(field->text(), "-12");
  in->injectKey(Key::Return, true);
  in->injectKey(Key::Return, false);
  // The extra frames give a repeated end-of-edit the chance to show up in ends.
  frame(3);
  EXPECT_EQ(ends, S{"-12"}) << "enter ends the edit once";
  EXPECT_FALSE(field->focused());
  EXPECT_FALSE(in->textInputActive());
  type("9");
  EXPECT_EQ(field->text(), "-12") << "no typing without focus";
}

TEST_F(FieldTest, ContentTypesTable) {
  struct Case {
    ContentType type;
    const char* typed;
    const char* result;
  };
  // Characters are refused one at a time while the rest is kept: "1.5.2" loses its second point
  // and becomes "1.52", "+7-" loses the sign that is not in front, and Standard drops the control
  // character but keeps the space and the é.
  const Case cases[] = {
      {ContentType::Decimal, "1,5", "1,5"},
      {ContentType::Decimal, "1.5.2", "1.52"},
      {ContentType::Decimal, "-.5", "-.5"},
      {ContentType::Integer, "+7-", "+7"},
      {ContentType::Integer, "3.5", "35"},
      {ContentType::Standard,
       "a b\x01"
       "é",
       "a bé"},
  };
  build(ContentType::Standard);
  for (const Case& k : cases) {
    field->setContentType(k.type);
    // The same field serves all rows, so the last row's text has to go first.
    field->setTextWithoutNotify("");
    field->activate();
    type(k.typed);
    EXPECT_EQ(field->text(), k.result) << k.typed;
    // Ending the edit here lets the next row change the content type on a field that is not being
    // edited.
    field->deactivate();
  }
}

TEST_F(FieldTest, EditingKeysSilentSetsAndLimits) {
  build(ContentType::Standard);
  // The é takes two bytes in UTF-8, so caret moves and deletions that counted bytes would break it
  // apart.
  field->setTextWithoutNotify("héllo");
  EXPECT_TRUE(changes.empty());
  field->setText("héllo");
  EXPECT_TRUE(changes.empty()) << "the same text";
  focus();
  // The keys act in order within one frame. Backspace at the end gives "héll", two steps left put
  // the caret after the é, Backspace removes that for "hll", and Delete takes the l after the
  // caret for "hl".
  in->injectKey(Key::Backspace, true);
  in->injectKey(Key::Left, true, true);
  in->injectKey(Key::Left, true, true);
  in->injectKey(Key::Backspace, true, true);
  in->injectKey(Key::Delete, true);
  frame();
  EXPECT_EQ(field->text(), "hl");
  EXPECT_EQ(changes, (S{"héll", "hll", "hl"}));
  field->setCharacterLimit(3);
  in->injectKey(Key::End, true);
  // With a limit of 3 and "hl" in place there is room for the x; the y and z are dropped.
  in->injectText("xyz");
  frame();
  EXPECT_EQ(field->text(), "hlx");
  field->setText("abcdef");
  EXPECT_EQ(field->text(), "abc");
  // The listener receives the shortened text, not the one passed in.
  EXPECT_EQ(changes.back(), "abc");
}

TEST_F(FieldTest, FocusEndsOnAPressElsewhereAndOnAppFocusLoss) {
  build(ContentType::Standard);
  focus();
  type("a");
  tap(0, px({900, 500}));  // empty screen
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(ends, S{"a"});
  // Nothing is typed this time, yet losing focus still reports "a" again: the end of an edit is
  // told even when the text did not change.
  focus();
  in->injectFocus(false);
  frame();
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(ends, (S{"a", "a"}));
}

TEST_F(FieldTest, CaretBlinksOnRealTimeAndFollowsTheText) {
  build(ContentType::Standard);
  // The positions compared below depend on the width of the letters, which needs a font.
  if (!field->textComponent()->font()) GTEST_SKIP() << "no system font";
  focus();
  EXPECT_TRUE(field->caretVisible());
  scene.time().setTimeScale(0.0f);  // paused game: the caret still blinks
  frame(60);                        // 0.67 s
  EXPECT_FALSE(field->caretVisible());
  type("ab");
  EXPECT_TRUE(field->caretVisible()) << "typing relights it";
  GameObject* caret = field->textComponent()->gameObject().findChild("Caret");
  // The caret is used directly from here on, so a missing one must end the test.
  ASSERT_NE(caret, nullptr);
  float afterTwo = caret->getComponent<RectTransform>()->anchoredPosition().x;
  in->injectKey(Key::Left, true);
  frame();
  float afterOne = caret->getComponent<RectTransform>()->anchoredPosition().x;
  // One step left puts the caret between the a and the b, so its x has to be smaller.
  EXPECT_LT(afterOne, afterTwo);
  field->deactivate();
  frame();
  // Leaving the field hides the caret's object altogether, whatever the blink was showing.
  EXPECT_FALSE(caret->activeSelf());
}
