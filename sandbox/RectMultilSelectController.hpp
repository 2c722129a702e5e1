#pragma once
// The selection rectangle: a sprite stretched from the press point to the finger, with a
// body-less trigger box that follows the sprite every frame. GameplayMgr makes one from its
// template, shows it on a long press and hides it on release. Showing starts a fresh count of
// what entered; which objects entering and leaving select is not decided here.
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class BoxCollider;
class SpriteRenderer;
}  // namespace engine

namespace VelmoFramework {

class RectMultilSelectController : public engine::Component {
 public:
  static void reflect(engine::Reflector<RectMultilSelectController>& r);

  engine::Ref<engine::BoxCollider> boxCollider;        // found on the object at creation
  engine::Ref<engine::SpriteRenderer> spriteRenderer;  // found on the object at creation
  // While true, colliders entering and leaving change nothing.
  bool isIgnoreTrigger = false;
  // Entries counted minus exits counted since the rectangle was shown.
  int totalObjectSelected = 0;
  float z_size = 1.0f;  // depth of the box around the sprite's plane

  // The box takes the sprite's size, whatever its signs, and sits between the object's origin
  // and the sprite's far corner.
  void FollowSprite();

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  // After the touch loop has sized the sprite this frame.
  void onLateUpdate() override;
};

}  // namespace VelmoFramework
