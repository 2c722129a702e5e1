/*
 * Turns save, load and clear into a step that makes one call on the GameplayMgr when it begins.
 * The method is held as a member pointer, so one step class serves calls with a slot and the call
 * without one.
 */
#include "src/ScriptMapSteps.hpp"

#include <climits>
#include <cstdint>

#include "framework/GameMgr.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

namespace {

// One call on the arena controller, done in the step's first frame.
class GameplayCallStep : public ScriptStep {
 public:
  // Each constructor sets one of the two pointers and leaves the other null; Begin picks the call
  // by that.
  GameplayCallStep(void (GameplayMgr::*call)(int), int slot) : call_(call), slot_(slot) {}
  explicit GameplayCallStep(void (GameplayMgr::*clear)()) : clear_(clear) {}
  bool Begin(GameMgr& root, std::string* why) override {
    GameplayMgr* gameplay = root.gameplayMgr.get();
    if (!gameplay) return *why = "the game has no GameplayMgr", false;
    if (call_) (gameplay->*call_)(slot_);
    else (gameplay->*clear_)();
    return true;
  }

 private:
  void (GameplayMgr::*call_)(int) = nullptr;
  int slot_ = 0;
  void (GameplayMgr::*clear_)() = nullptr;
};

std::unique_ptr<ScriptStep> ParseSlotCall(const engine::Json& v, void (GameplayMgr::*call)(int)) {
  if (!v.is_number_integer()) return nullptr;
  // Read as 64 bits so the range is tested before narrowing: 2147483648 is refused instead of
  // turning into another slot.
  const auto n = v.get<std::int64_t>();
  if (n < 0 || n > INT_MAX) return nullptr;
  return std::make_unique<GameplayCallStep>(call, static_cast<int>(n));
}

}  // namespace

std::unique_ptr<ScriptStep> ParseSave(const engine::Json& v, std::string*) {
  return ParseSlotCall(v, &GameplayMgr::SavecurrentMap);
}

std::unique_ptr<ScriptStep> ParseLoad(const engine::Json& v, std::string*) {
  return ParseSlotCall(v, &GameplayMgr::LoadMap);
}

std::unique_ptr<ScriptStep> ParseClear(const engine::Json& v, std::string*) {
  // Only true makes a step; {"clear": false} is an error, not a step that does nothing.
  if (v.is_boolean() && v.get<bool>()) return std::make_unique<GameplayCallStep>(&GameplayMgr::ClearEverything);
  return nullptr;
}

}  // namespace VelmoFramework
