/*
 * Turns a JSON number into a step that raises onChangeLevelLiquid once with it. The range is
 * checked while parsing, so when the step begins it can fail only if the game has no event hub.
 */
#include "src/ScriptLevelStep.hpp"

#include <cmath>

#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"

namespace VelmoFramework {

namespace {

class LevelStep : public ScriptStep {
 public:
  explicit LevelStep(float level) : level_(level) {}
  bool Begin(GameMgr& root, std::string* why) override {
    if (!root.gameEvents) return *why = "the game has no event hub", false;
    root.gameEvents->onChangeLevelLiquid.raise(level_);
    return true;
  }

 private:
  float level_;
};

}  // namespace

std::unique_ptr<ScriptStep> ParseLevel(const engine::Json& value, std::string* /*why*/) {
  if (!value.is_number()) return nullptr;
  const float level = value.get<float>();
  // 0 passes and -0.5 does not; the finite test stops a number too large for a float.
  if (!std::isfinite(level) || level < 0.0f) return nullptr;
  return std::make_unique<LevelStep>(level);
}

}  // namespace VelmoFramework
