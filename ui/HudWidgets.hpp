#pragma once
// Small lookups the HUD's files share: the root's services, named descendants, their
// components, and showing or hiding what may already be gone.
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/render/sprites.hpp"
#include "engine/ui/graphic.hpp"
#include "framework/AdsMgr.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework::hud {

inline GameplayMgr* Gameplay() {
  GameMgr* root = GameMgr::instance();
  return root ? root->gameplayMgr.get() : nullptr;
}

inline GameDataMgr* Data() {
  GameMgr* root = GameMgr::instance();
  return root ? root->gameDataMgr.get() : nullptr;
}

// An interstitial asked for; the advert service's interval decides whether one shows.
inline void RequestInterstitial() {
  if (GameMgr* root = GameMgr::instance(); root && root->adsMgr)
    root->adsMgr->ShowAds(AdsNetwork::Mediation, AdsType::Interstitial, AdditionAdsType::General);
}

inline engine::GameObject* Find(engine::Transform& root, std::string_view name) {
  engine::Transform* t = TransformExtension::FindTransformRecursive(root, name);
  return t ? &t->gameObject() : nullptr;
}

template <class T>
T* FindComponent(engine::GameObject* root, std::string_view name) {
  engine::GameObject* o = root ? Find(root->transform(), name) : nullptr;
  return o ? o->getComponent<T>() : nullptr;
}

inline void SetActive(engine::GameObject* o, bool active) {
  if (o && o->activeSelf() != active) o->setActive(active);
}

// The direct child `child` shown or hidden.
inline void SetChildActive(engine::GameObject* o, std::string_view child, bool active) {
  if (o) SetActive(o->findChild(child), active);
}

inline bool ChildActive(const engine::GameObject* o, std::string_view child) {
  const engine::GameObject* c = o ? o->findChild(child) : nullptr;
  return c && c->activeSelf();
}

// The image of the direct child `child` takes `sprite`.
inline void SetChildSprite(engine::GameObject* o, std::string_view child, const engine::SpritePtr& sprite) {
  engine::GameObject* c = o ? o->findChild(child) : nullptr;
  if (auto* image = c ? c->getComponent<engine::UiImage>() : nullptr) image->setSprite(sprite);
}

}  // namespace VelmoFramework::hud
