#pragma once
// The selection rectangle: a sprite stretched from the press point to the finger, with a
// body-less trigger box that follows the sprite every frame. GameplayMgr makes one from its
// template, shows it on a long press and hides it on release. Bodies whose colliders enter the
// box join GameplayMgr's selection tinted yellow; colliders leaving take their own object out.
#include <utility>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/physics/contact.hpp"

namespace engine {
class BoxCollider;
class SpriteRenderer;
}  // namespace engine

namespace VelmoFramework {

class GameplayMgr;

class RectMultilSelectController : public engine::Component, public engine::ContactListener {
 public:
  static void reflect(engine::Reflector<RectMultilSelectController>& r);

  engine::Ref<engine::BoxCollider> boxCollider;        // found on the object at creation
  engine::Ref<engine::SpriteRenderer> spriteRenderer;  // found on the object at creation
  // Whose selection the rectangle fills; set by the manager that makes it.
  engine::Ref<GameplayMgr> gameplayMgr;
  // While true, colliders entering and leaving change nothing.
  bool isIgnoreTrigger = false;
  // Entries counted minus exits counted since the rectangle was shown, per collider.
  int totalObjectSelected = 0;
  float z_size = 1.0f;  // depth of the box around the sprite's plane

  // The box takes the sprite's size, whatever its signs, and sits between the object's origin
  // and the sprite's far corner.
  void FollowSprite();

  // How many of `obj`'s entries are still held since the rectangle was shown: its own
  // colliders inside, those on child objects, and its joined vehicle pieces that entered.
  int CollidersInside(const engine::GameObject* obj) const;

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  // After the touch loop has sized the sprite this frame.
  void onLateUpdate() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

 private:
  // An object is listed once however many of its colliders are inside, and leaves when the
  // last of them does: actions run once per entry of the selection.
  std::vector<std::pair<engine::Ref<engine::GameObject>, int>> inside_;
  std::pair<engine::Ref<engine::GameObject>, int>* Inside(const engine::GameObject* obj);
  // Appends `obj` tinted yellow unless it is listed already.
  void Select(engine::GameObject& obj);
};

}  // namespace VelmoFramework
