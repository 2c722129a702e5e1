/*
 * Runs the tutorial carousel: at rest one page is active, and during a slide the incoming page
 * waits beside it while their container moves. GetAllComponents has to fill the handles and the
 * page map before listeners, openings or slides can work. An opening and both ends of a slide
 * settle through SnapToTut, which updates dots, text and the done mark. currentIndexTut is shared
 * by these paths and already names the incoming page while a slide runs.
 */
#include "ui/UITutorial.hpp"

#include <string>

#include "engine/assets/templates.hpp"
#include "engine/core/enums.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "framework/TransformExtension.hpp"
#include "framework/UIMgr.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "ui/ItemUITutorialType.hpp"

namespace VelmoFramework {

namespace {

// Gives an empty handle, after logging, both when the name is absent and when the object found has
// no T, so the handle has to be tested before use.
template <class T>
engine::Ref<T> Named(engine::GameObject& under, const char* name) {
  engine::Transform* t = TransformExtension::FindTransformRecursive(under.transform(), name);
  T* c = t ? t->gameObject().getComponent<T>() : nullptr;
  if (!c) engine::log::error(std::string("UITutorial: no \"") + name + "\" in the tutorial screen", &under);
  return engine::Ref<T>(c);
}

}  // namespace

// Compares height / width with the same ratio of the reference. With 1100 x 600 (0.545), a 2200 x
// 1000 screen has 0.455 and gets 0.83, while 1024 x 768 has 0.75 and gets 1. A width that is zero,
// negative or NaN leaves before the division.
float UITutorial::PageScale(float width, float height) {
  const float reference = GameConfig::OriginScreenResolution.y / GameConfig::OriginScreenResolution.x;
  if (!(width > 0.0f)) return 1.0f;
  const float ratio = height / width;
  return ratio > reference ? 1.0f : ratio / reference;
}

void UITutorial::InitScreen() {
  BaseUI::InitScreen();
  animator = engine::Ref<engine::Animator>(getComponent<engine::Animator>());
  if (engine::Animator* a = animator.get()) a->registerEvent("Despawn", this, [this](const auto&) { Despawn(); });
  GameMgr* root = GameMgr::instance();
  if (root && root->uiMgr) root->uiMgr->uiTutorial = engine::Ref<UITutorial>(this);
  if (root && root->gameplayMgr) root->gameplayMgr->tutorial = this;
}

void UITutorial::OnScreenRemoved() {
  BaseUI::OnScreenRemoved();
  // Cleared only while the entry still points to this copy; one created later has replaced it in
  // InitScreen and must stay registered.
  if (GameMgr* root = GameMgr::instance(); root && root->gameplayMgr && root->gameplayMgr->tutorial == this)
    root->gameplayMgr->tutorial = nullptr;
}

void UITutorial::GetAllComponents() {
  BaseUI::GetAllComponents();
  engine::GameObject& self = gameObject();
  btNext = Named<engine::Button>(self, "bt_next");
  btPrev = Named<engine::Button>(self, "bt_prev");
  btClose = Named<engine::Button>(self, "bt_close");
  rectContentTut = Named<engine::RectTransform>(self, "contentTut");
  txtDesciptionTut = Named<engine::UiText>(self, "txtDesciptionTut");
  if (engine::Transform* t = TransformExtension::FindTransformRecursive(self.transform(), "containDots"))
    trContainDots = engine::Ref<engine::GameObject>(&t->gameObject());
  else engine::log::error("UITutorial: no \"containDots\" in the tutorial screen", &self);
  dotPrefab = engine::Ref<engine::GameObject>(engine::TemplateLibrary::of(scene()).load("UI/dotUI"));
  engine::RectTransform* content = rectContentTut.get();
  if (!content) return;
  const float s = PageScale(float(engine::Screen::width()), float(engine::Screen::height()));
  // Dots are added in page order because SnapToTut lights dot i for page i. If two pages carry the
  // same tutType, the later one takes the map entry, though both stay in the carousel.
  for (int i = 0; i < PageCount(); ++i) {
    engine::GameObject* page = Page(i);
    page->transform().setLocalScale(engine::Vec3(s));
    if (dotPrefab && trContainDots) scene().instantiateLocal(*dotPrefab, trContainDots.get());
    if (auto* mark = page->getComponent<ItemUITutorialType>())
      dictTutObjects[mark->tutType] = engine::Ref<engine::GameObject>(page);
    else engine::log::error("UITutorial: page \"" + page->name() + "\" has no ItemUITutorialType", page);
  }
}

void UITutorial::SetUIEvents() {
  BaseUI::SetUIEvents();
  if (engine::Button* b = btNext.get()) b->addListener([this] { NextTut(); });
  if (engine::Button* b = btPrev.get()) b->addListener([this] { PrevTut(); });
  if (engine::Button* b = btClose.get()) b->addListener([this] { Close(); });
}

void UITutorial::OnScreenShown() {
  BaseUI::OnScreenShown();
  if (engine::Animator* a = animator.get(); a && a->hasState("show")) a->play("show");
}

int UITutorial::PageCount() const {
  const engine::RectTransform* content = rectContentTut.get();
  return content ? int(content->gameObject().childCount()) : 0;
}

engine::GameObject* UITutorial::Page(int index) const {
  const engine::RectTransform* content = rectContentTut.get();
  return content ? content->gameObject().child(size_t(index)) : nullptr;
}

void UITutorial::ForceShowTut(TutorialType tutType, bool isShowBtNextPrev) {
  auto it = dictTutObjects.find(tutType);
  engine::GameObject* page = it == dictTutObjects.end() ? nullptr : it->second.get();
  if (!page) {
    engine::log::error("UITutorial: no page for the step " + std::string(engine::enumName(tutType)), &gameObject());
    Despawn();
    return;
  }
  // An opening during a slide is not moved by it.
  if (engine::RectTransform* content = rectContentTut.get()) engine::killTweens(*content);
  // The pages are direct children of the content, so the sibling index is also the carousel index
  // from which next and previous continue.
  currentIndexTut = page->siblingIndex();
  SnapToTut(currentIndexTut);
  if (engine::Button* b = btNext.get()) b->gameObject().setActive(isShowBtNextPrev);
  if (engine::Button* b = btPrev.get()) b->gameObject().setActive(isShowBtNextPrev);
  if (engine::GameObject* dots = trContainDots.get()) dots->setActive(isShowBtNextPrev);
}

// Switches all pages and dots off before lighting one, so the result does not depend on what an
// interrupted slide left active. When no page is found, they stay off and no step is marked.
void UITutorial::SnapToTut(int index) {
  engine::GameObject* dots = trContainDots.get();
  if (dots)
    for (size_t i = 0; i < dots->childCount(); ++i)
      if (engine::GameObject* lit = dots->child(i)->child(0)) lit->setActive(false);
  for (int i = 0; i < PageCount(); ++i)
    if (Page(i)->activeSelf()) Page(i)->setActive(false);
  engine::GameObject* page = Page(index);
  if (!page) return;
  if (dots && size_t(index) < dots->childCount())
    if (engine::GameObject* lit = dots->child(size_t(index))->child(0)) lit->setActive(true);
  page->setActive(true);
  if (auto* rect = page->getComponent<engine::RectTransform>()) rect->setAnchoredPosition({0.0f, 0.0f});
  // A slide to the right-hand page ends with the page at x = 1000 and the content at -1000;
  // zeroing both in one call avoids a jump. The content handle is set here, since Page found a
  // page through it.
  rectContentTut->setAnchoredPosition({0.0f, 0.0f});
  auto* mark = page->getComponent<ItemUITutorialType>();
  if (!mark) return;
  PrefsMgr::ShowTutDone(mark->tutType);
  if (engine::UiText* text = txtDesciptionTut.get())
    text->setText(std::string(GameConfig::DescriptionTutorial(mark->tutType)));
}

void UITutorial::Slide(int step, const engine::Vec2& incomingAt) {
  engine::RectTransform* content = rectContentTut.get();
  const int n = PageCount();
  if (!content || n == 0) return;
  // Finishes a slide still running: its page gets the text, dot and done mark that the completion
  // would have given it.
  SnapToTut(currentIndexTut);
  // Adding n keeps a backward step in range: with 5 pages, -1 from page 0 gives (-1 + 5) % 5 = 4.
  // The count was checked above because it is the divisor.
  currentIndexTut = ((currentIndexTut + step) % n + n) % n;
  engine::GameObject* incoming = Page(currentIndexTut);
  incoming->setActive(true);
  if (auto* rect = incoming->getComponent<engine::RectTransform>()) rect->setAnchoredPosition(incomingAt);
  engine::killTweens(*content);
  // The completion may come after the screen is gone; the handle then yields null, which a
  // captured this could not show.
  engine::Ref<UITutorial> self(this);
  engine::tweenAnchoredX(*content, -incomingAt.x, kSlideSeconds).ease(engine::Ease::InOutSine).onComplete([self] {
    if (UITutorial* t = self.get()) t->SnapToTut(t->currentIndexTut);
  });
}

void UITutorial::NextTut() { Slide(1, posTutRight); }

void UITutorial::PrevTut() { Slide(-1, posTutLeft); }

void UITutorial::Close() {
  PrefsMgr::SetIsShowTutorial(true);
  engine::Animator* a = animator.get();
  if (a && a->hasState("hide")) a->play("hide");
  else Despawn();
}

void UITutorial::Despawn() { SimplePool::Despawn(&gameObject(), false); }

}  // namespace VelmoFramework
