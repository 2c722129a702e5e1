#pragma once
// Script steps that name what they act on: {"tap": "path"}, {"hold": ["path", k]} and
// {"key": "h"}. A path is names joined by '/': the first names an active object anywhere
// (a trailing '*' takes any rest of the name), searched from the topmost canvas down and
// then through the scene's other roots; each further name is an active descendant of the one
// before, by exact name. The first object under which the whole path resolves wins.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "src/ScriptPlayer.hpp"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace VelmoFramework {

struct ObjectPath {
  std::string text;                // as written, for messages
  std::vector<std::string> names;  // the first may end in '*'
};

inline constexpr const char* kObjectPathForm =
    "an object path such as \"UITutorial*/bt_close\": names joined by '/', a '*' only at the end of the first";
inline constexpr const char* kHoldStepForm =
    "[path, frames] such as [\"bt_next\", 30]: an object path and a whole number of frames from 1";
inline constexpr const char* kKeyStepForm = "a key name such as \"h\", \"5\", \"space\" or \"escape\"";

// The path a string names, or none with the reason in *why.
std::optional<ObjectPath> ParseObjectPath(const engine::Json& value, std::string* why);
// The active object the path names, or null.
engine::GameObject* FindOnScreen(engine::Scene& scene, const ObjectPath& path);
// Where a finger presses the object: the centre of its rectangle, or where the main camera
// sees its position. Throws ScriptRefusal naming the path when nothing the path names is on
// screen, or when that point is off the screen or clipped by a mask.
engine::Vec2 ScreenPointOf(GameMgr& root, const ObjectPath& path);

std::unique_ptr<ScriptStep> ParseKey(const engine::Json& value, std::string* why);

}  // namespace VelmoFramework
