#pragma once
// The powers of the catalogue's Power category: each template's root carries one power
// component (Blast, Lightning, Pull or Fire). Values come from the item row once, when the
// object is first created; every later spawn only runs the enable step.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/tween.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameEnums.hpp"

namespace VelmoFramework {

class BasePowerItemController : public engine::Component {
 public:
  static void reflect(engine::Reflector<BasePowerItemController>& r);

  ObjectID objectID = ObjectID::None;
  float damage = 0.0f;
  float radiusEffect = 0.0f;  // the row's para1

  void onCreate() final { InitObject(); }
  void onEnable() final { OnSpawn(); }
  void onDisable() final { OnDespawn(); }
  void onDestroy() final { OnRemoved(); }

 protected:
  // Reads damage and para1; a missing row or cell is logged and leaves the value 0.
  virtual void InitObject();
  virtual void OnSpawn() {}
  virtual void OnDespawn() {}
  virtual void OnRemoved() {}

  // The power's row read at creation; none when there is no table or no row.
  const std::optional<DataWeapon>& Row() const { return row_; }
  // A para cell of the row as a float ('.' as decimal point); 0 with an error naming the
  // cell when it is empty or does not parse.
  float RowFloat(const std::string& cell, const char* name) const;
  // |local scale x|: a mirrored power acts as far as an unmirrored one.
  float ScaleX() const;

 private:
  std::optional<DataWeapon> row_;
};

namespace power {

// A row's cell as a float ('.' as decimal point); 0 with an error naming `what` and `who`
// when it is empty or not a finite number.
float RowFloat(const std::string& cell, const std::string& what, const engine::GameObject& who);

// d / |d|, or zero for a zero or non-finite vector, so a body at the centre gets no push.
engine::Vec3 SafeUnit(const engine::Vec3& d);
// lerp(a, b, t) with t = distance / radius clamped to [0, 1]; b at and beyond the rim and
// for a radius of 0.
float LerpByDistance(float a, float b, float distance, float radius);
// The pull of a body `distance` from the centre: `force` there, force / 1.5 at `radius`.
inline float PullStrength(float force, float distance, float radius) {
  return LerpByDistance(force, force / 1.5f, distance, radius);
}
// The pull loop: a looping 0.5 s integer tween whose every update runs `step`; it dies with
// `owner`.
engine::TweenHandle StartPullLoop(engine::Component& owner, std::function<void()> step);

// The blast of Blast and Lightning at the power's position, on the selectable layers: every
// other body in range takes damage falling linearly with the (x, y) distance and an
// explosion force; with `withFire` its body part and object are set alight too.
struct BlastValues {
  float damage = 0.0f;
  float radius = 0.0f;
  float strength = 0.0f;
  float upward = 0.0f;
};
void Blast(engine::Component& power, const BlastValues& values, bool withFire);

}  // namespace power

}  // namespace VelmoFramework
