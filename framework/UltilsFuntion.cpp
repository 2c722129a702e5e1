/*
 * Carries the non-template helpers in two tiers: overloads that receive a scene or plain values do
 * the work, and those without a scene fetch it from the game context and forward. Vector parsing
 * is layered the same way, with the array form calling the single form for each token. The
 * remaining helpers compute from their arguments or apply one setting across an object tree.
 */
#include "framework/UltilsFuntion.hpp"

#include <cmath>

#include "engine/assets/textasset.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/ui_system.hpp"
#include "framework/GameContext.hpp"

namespace VelmoFramework {

namespace {

// Callers test the result for null and turn it into no action or false. The caller's name is
// passed along so that the log shows which function lacked its scene; GetScene does the same
// lookup without this function's error message.
engine::Scene* boundScene(std::string_view caller) {
  GameContext* context = GameContext::require(caller);
  if (!context) return nullptr;
  if (!context->services().scene) engine::log::error(std::string(caller) + ": the game's context has no scene");
  return context->services().scene;
}

// Also the step used at scale 0, so the fixed step does not become 0 while the game is paused.
constexpr float kStepAtScaleOne = 0.02f;
}  // namespace

engine::Scene* UltilsFuntion::GetScene() {
  GameContext* context = GameContext::current();
  return context ? context->services().scene : nullptr;
}

// --- Time and angles ---------------------------------------------------------------------

void UltilsFuntion::ChangeTimeScale(engine::Scene& scene, float targetTimeScale) {
  // NaN compares unequal to 0, so past this point it would count as a running scale and end up in
  // the fixed step.
  if (std::isnan(targetTimeScale)) {
    engine::log::error("ChangeTimeScale: NaN time scale refused");
    return;
  }
  engine::Time& time = scene.time();
  time.setTimeScale(targetTimeScale);
  // Read back rather than reusing the argument, because the setter may have changed it: -1 counts
  // as 0, giving a step of 0.02 and paused audio, while 0.5 gives a step of 0.01 and running
  // audio.
  const float scale = time.timeScale();
  time.setFixedDelta(scale == 0.0f ? kStepAtScaleOne : kStepAtScaleOne * scale);
  engine::Audio::setPaused(scale == 0.0f);
}

void UltilsFuntion::ChangeTimeScale(float targetTimeScale) {
  if (engine::Scene* s = boundScene("ChangeTimeScale")) ChangeTimeScale(*s, targetTimeScale);
}

float UltilsFuntion::WrapAngle(float angle) {
  // fmod keeps the sign of the dividend, as the rule wants: negatives are never raised.
  angle = std::fmod(angle, 360.0f);
  // Results lie above -360 and reach 180 at most: 550 leaves 190 and becomes -170, while -550
  // leaves -190 and is returned like that.
  if (angle > 180.0f) return angle - 360.0f;
  return angle;
}

namespace {
// angle - (int)angle / 360 * 360, with the integer division truncating; done in double so
// that angles beyond the int range do not overflow.
float removeWholeTurns(float angle) {
  // The inner truncation drops the fraction of a degree, the outer one the unfinished turn: 725.5
  // gives 725, then 2 turns, and 5.5 remains. The fraction survives because the turns are
  // subtracted from the original angle.
  const double turns = std::trunc(std::trunc(static_cast<double>(angle)) / 360.0);
  return angle - static_cast<float>(turns * 360.0);
}
}  // namespace

float UltilsFuntion::NormalizeAngle(float _angle, float minRange) {
  return NormalizeAngle(_angle, minRange, minRange + 360.0f);
}

float UltilsFuntion::NormalizeAngle(float _angle, float minRange, float maxRange) {
  // What remains is less than a full turn either way, and at most one turn is corrected below. For
  // -180 to 180, 350 becomes -10, while 540 drops to 180 and stays, since both bounds are
  // accepted.
  float a = removeWholeTurns(_angle);
  if (a < minRange) {
    a += 360.0f;
  } else if (a > maxRange) {
    a -= 360.0f;
  }
  return a;
}

// --- Resources and parsing ---------------------------------------------------------------

std::string UltilsFuntion::LoadTextFile(std::string_view path) { return engine::TextAssets::text(path); }

engine::Vec3 UltilsFuntion::ParseVector3(std::string_view _stringVector) {
  // Size is unsigned, so without this test the size - 2 below would wrap around for a text of one
  // character or none.
  if (_stringVector.size() < 2) throw ParseError("\"" + std::string(_stringVector) + "\" is not a vector (x, y, z)");
  const std::string_view inner = _stringVector.substr(1, _stringVector.size() - 2);
  const std::vector<std::string_view> parts = engine::split(inner, ',');
  if (parts.size() != 3) throw ParseError("\"" + std::string(_stringVector) + "\" is not a vector (x, y, z)");
  engine::Vec3 v{0.0f};
  for (int i = 0; i < 3; ++i) {
    const std::optional<float> f = engine::parseFloat(parts[static_cast<std::size_t>(i)]);
    if (!f) throw ParseError("\"" + std::string(_stringVector) + "\" is not a vector (x, y, z)");
    v[i] = *f;
  }
  return v;
}

std::vector<engine::Vec3> UltilsFuntion::ParseArrayVector3(std::string_view _stringArray, char _char_split) {
  // Tested before the empty text, so a comma separator throws even when there is nothing to split.
  if (_char_split == ',') throw ParseError("ParseArrayVector3: ',' cannot separate vectors");
  std::vector<engine::Vec3> out;
  if (_stringArray.empty()) return out;
  // The first bad token throws out of the loop, so the caller gets either the whole list or none
  // of it.
  for (std::string_view token : engine::split(_stringArray, _char_split)) out.push_back(ParseVector3(token));
  return out;
}

std::vector<engine::Vec3> UltilsFuntion::ParseListVector3(std::string_view _stringArray, char _char_split) {
  return ParseArrayVector3(_stringArray, _char_split);
}

// --- Input and screen --------------------------------------------------------------------

bool UltilsFuntion::isClickOverUI(engine::Scene& scene) { return isClickOverUITouch(scene, 0); }

bool UltilsFuntion::isClickOverUI() {
  engine::Scene* s = boundScene("isClickOverUI");
  return s && isClickOverUI(*s);
}

bool UltilsFuntion::isClickOverUITouch(engine::Scene& scene, int _index) {
  const engine::UiSystem* ui = engine::UiSystem::of(scene);
  // A scene without a user-interface system has nothing to cover the touch and answers false.
  return ui && ui->isTouchOverUi(_index);
}

bool UltilsFuntion::isClickOverUITouch(int _index) {
  engine::Scene* s = boundScene("isClickOverUITouch");
  return s && isClickOverUITouch(*s, _index);
}

bool UltilsFuntion::IsOutScreen(const engine::Vec2& pointer, int screenWidth, int screenHeight) {
  // The last pixel row and column already count as the edge: on a 1920 by 1080 screen, x from 1919
  // or y from 1079.
  return pointer.x == 0.0f || pointer.y == 0.0f || pointer.x >= static_cast<float>(screenWidth - 1) ||
         pointer.y >= static_cast<float>(screenHeight - 1);
}

bool UltilsFuntion::IsOutScreen(engine::Scene& scene) {
  const engine::InputSystem* input = scene.system<engine::InputSystem>();
  // Without an input system there is no pointer to judge, and the answer is false.
  if (!input) return false;
  return IsOutScreen(input->pointerPosition(), engine::Screen::width(), engine::Screen::height());
}

bool UltilsFuntion::IsOutScreen() {
  engine::Scene* s = boundScene("IsOutScreen");
  return s && IsOutScreen(*s);
}

float UltilsFuntion::AdHeight(float dpi, float screenHeightPixels) {
  // At 320 dpi and 1920 pixels the scale is 2 and h is 960, so the banner is 92 x 2 = 184 pixels.
  // The limits are strict: an h of exactly 720 takes 50, not 62.
  const float scale = dpi / 160.0f;
  const float h = screenHeightPixels / scale;
  float banner = 32.0f;
  if (h > 920.0f) {
    banner = 92.0f;
  } else if (h > 720.0f) {
    banner = 62.0f;
  } else if (h > 400.0f) {
    banner = 50.0f;
  }
  return banner * scale;
}

float UltilsFuntion::AdHeight() {
  return AdHeight(engine::Screen::dpi(), static_cast<float>(engine::Screen::height()));
}

// --- Bounds, bodies and layers -----------------------------------------------------------

engine::Bounds UltilsFuntion::CalculateBoundGroupModel(engine::GameObject& go_root) {
  // The object's own position therefore stays inside the box even when its renderers are all
  // elsewhere, and a tree with no enabled renderer yields a box of size zero.
  engine::Bounds b(go_root.transform().position(), engine::Vec3(0.0f));
  for (engine::Renderer* r : go_root.getComponentsInChildren<engine::Renderer>(false)) {
    if (r->enabled()) b.encapsulate(r->bounds());
  }
  return b;
}

bool UltilsFuntion::InsideCol(const engine::Bounds& mycol, const engine::Bounds& other) {
  // Two opposite corners are enough because both boxes are aligned to the axes.
  return other.contains(mycol.min()) && other.contains(mycol.max());
}

bool UltilsFuntion::InsideCol(const engine::Collider2D& mycol, const engine::Collider2D& other) {
  return InsideCol(mycol.bounds(), other.bounds());
}

void UltilsFuntion::SetRigibody2DTypeChilds(engine::Transform& trParent, engine::BodyType2D bodytype2D) {
  engine::setBodyType2D(trParent.gameObject(), bodytype2D);
}

void UltilsFuntion::SetRigibodyGravityUse(engine::Transform& trParent, bool useGravity) {
  for (engine::RigidBody* rb : trParent.gameObject().getComponentsInChildren<engine::RigidBody>(false))
    rb->setUseGravity(useGravity);
}

engine::Vec2 UltilsFuntion::ComputeTotalImpulse(std::span<const ContactImpulse2D> contacts) {
  engine::Vec2 total{0.0f};
  // The tangent is the normal turned a quarter clockwise. A normal of (0, 1) with impulses 3 and 2
  // adds (0, 3) + (2, 0) = (2, 3); no contacts give zero.
  for (const ContactImpulse2D& c : contacts)
    total += c.normal * c.normalImpulse + engine::Vec2(c.normal.y, -c.normal.x) * c.tangentImpulse;
  return total;
}

engine::Vec2 UltilsFuntion::ComputeTotalImpulse(const engine::Collision2D& collision) {
  return collision.totalImpulse();
}

void UltilsFuntion::ChangeLayersRecursively(engine::Transform& trans, int layer) {
  // No filter is passed, so objects tagged IgnoreChangeLayer change too, unlike in
  // TransformExtension::ChangeLayerChilds.
  trans.gameObject().setLayerRecursive(layer, false);
}

engine::Vec2i UltilsFuntion::ClaimInsideMaxtrix(int x, int y, int width, int height) {
  // With a width of 10, x = -3 becomes 0 and x = 12 becomes 9. Width and height must be at least
  // 1, or the upper limit falls below the lower.
  return {engine::clamp(x, 0, width - 1), engine::clamp(y, 0, height - 1)};
}

}  // namespace VelmoFramework
