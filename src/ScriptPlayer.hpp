#pragma once
// The review aid behind `tumble --script FILE`: a JSON list of steps, each an object with
// one key naming its kind, e.g. [{"play": "Map2"}, {"wait": 30}], and for a few kinds further
// option keys ({"move": [0.5, 0.5], "frames": 20}). The steps play in order
// from the frame the home screen is shown, where the frame budget (--frames) restarts; a
// step starts in the frame the one before it finishes. The whole file is checked before
// the game starts, so a bad script stops with one message and nothing played.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/scene.hpp"

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace VelmoFramework {

class GameMgr;

// One step as it runs: Begin once, then Finished every frame from that one on.
class ScriptStep {
 public:
  virtual ~ScriptStep() = default;
  // False, with the reason in *why, when the game cannot do the step.
  virtual bool Begin(GameMgr& root, std::string* why) = 0;
  virtual bool Finished(GameMgr&) { return true; }
  // Frames after its first that the step may take to finish before the script fails with
  // Stalled(); -1: no limit.
  virtual int Patience() const { return -1; }
  virtual std::string Stalled() const { return "did not finish"; }
};

// Makes a step from the value of {"kind": value}; null, with the reason in *why, for a bad value.
using ScriptStepParser = std::function<std::unique_ptr<ScriptStep>(const engine::Json& value, std::string* why)>;
// The same for a kind with options: `options` is an object of the option keys the step
// carries (maybe none).
using ScriptStepOptionsParser = std::function<std::unique_ptr<ScriptStep>(
    const engine::Json& value, const engine::Json& options, std::string* why)>;

struct ScriptStepKind {
  std::string name;
  std::string form;  // the value's shape, for messages: "a map name such as \"Map2\""
  ScriptStepParser parse;
  // The option keys a step of this kind may carry beside its own; a kind with any is read by
  // parseWithOptions instead of parse.
  std::vector<std::string> options = {};
  ScriptStepOptionsParser parseWithOptions = {};
};

// Every step kind the player knows; a new kind is one more entry here (ScriptPlayer.cpp).
const std::vector<ScriptStepKind>& ScriptStepKinds();

struct Script {
  struct Entry {
    std::string label;  // "step 2 (wait)", for messages
    std::unique_ptr<ScriptStep> step;
  };
  std::string file;
  std::vector<Entry> steps;
};

// A step that names what is not there stops the run with its message and this exit code
// (2, as for a bad script), where a game that cannot do a step gives 1.
class ScriptRefusal : public std::runtime_error {
 public:
  explicit ScriptRefusal(const std::string& what, int exitCode = 2) : std::runtime_error(what), exitCode_(exitCode) {}
  int exitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

// A placed object as steps name it: the n-th registered object in registration order (from
// 0), or, with a name, the first of its descendants of that name.
struct PlacedAddress {
  int index = 0;
  std::string descendant;  // empty: the registered object itself
};
inline constexpr const char* kPlacedAddressForm = "a placed object n or [n, \"descendant\"] such as [0, \"Head\"]";
// n, [n] or [n, "name"]; none for any other value.
std::optional<PlacedAddress> ParsePlacedAddress(const engine::Json& value);
// The object the address names in the running game; throws ScriptRefusal when there is none.
engine::GameObject& FindPlaced(GameMgr& root, const PlacedAddress& address);

// The script in `file`, or none with one line in *error naming the file and the step.
std::optional<Script> LoadScript(const std::string& file, std::string* error);
std::optional<Script> ParseScript(std::string_view text, const std::string& file, std::string* error);

// Plays a script in the frame's UI phase, as the screens' buttons act.
class ScriptPlayer : public engine::System {
 public:
  ScriptPlayer(engine::App& app, Script script);

  void uiEvents() override;

  bool started() const { return started_; }
  bool finished() const { return next_ >= script_.steps.size() && !failed_; }
  bool failed() const { return failed_; }
  // The label of the step playing now, or empty before the first and after the last.
  std::string current() const;
  // What the run should exit with: 0 unless it failed; 2 when a step was refused, else 1.
  int exitCode() const { return failed_ ? exitCode_ : 0; }

 private:
  void Fail(const std::string& label, const std::string& why, int exitCode = 1);
  engine::App& app_;
  Script script_;
  bool started_ = false;
  bool failed_ = false;
  int exitCode_ = 1;
  bool begun_ = false;  // the step at next_ has begun
  int waited_ = 0;      // frames the step at next_ (or the home screen) has been waited for
  size_t next_ = 0;
};

}  // namespace VelmoFramework
