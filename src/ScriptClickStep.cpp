/*
 * Turns a JSON item name into a step that raises onClickItem once when it begins. The name is
 * resolved while parsing, so the running step already holds an id and can fail only for want of an
 * event hub.
 */
#include "src/ScriptClickStep.hpp"

#include "engine/core/enums.hpp"
#include "framework/GameEnums.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"

namespace VelmoFramework {

namespace {

class ClickStep : public ScriptStep {
 public:
  explicit ClickStep(ObjectID id) : id_(id) {}
  bool Begin(GameMgr& root, std::string* why) override {
    if (!root.gameEvents) return *why = "the game has no event hub", false;
    root.gameEvents->onClickItem.raise(id_);
    return true;
  }

 private:
  ObjectID id_;
};

}  // namespace

std::unique_ptr<ScriptStep> ParseClick(const engine::Json& value, std::string* why) {
  if (!value.is_string()) return nullptr;
  auto id = engine::enumFromName<ObjectID>(value.get<std::string>());
  // A reason in *why replaces the generic form message, which a non-string value still gets from
  // the empty one.
  if (!id) return *why = "no item " + engine::dumpJson(value), nullptr;
  return std::make_unique<ClickStep>(*id);
}

}  // namespace VelmoFramework
