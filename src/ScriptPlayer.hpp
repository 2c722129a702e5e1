#pragma once
// The review aid behind `tumble --script FILE`: a JSON list of steps, each an object with
// one key naming its kind, e.g. [{"play": "Map2"}, {"wait": 30}]. The steps play in order
// from the frame the home screen is shown, where the frame budget (--frames) restarts; a
// step starts in the frame the one before it finishes. The whole file is checked before
// the game starts, so a bad script stops with one message and nothing played.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/scene.hpp"

namespace engine {
class App;
}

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
  // The run's exit code when Begin fails.
  virtual int FailCode() const { return 1; }
};

// Makes a step from the value of {"kind": value}; null, with the reason in *why, for a bad value.
using ScriptStepParser = std::function<std::unique_ptr<ScriptStep>(const engine::Json& value, std::string* why)>;

struct ScriptStepKind {
  std::string name;
  std::string form;  // the value's shape, for messages: "a map name such as \"Map2\""
  ScriptStepParser parse;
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
  // The exit code a failed run ends with.
  int failCode() const { return failCode_; }
  // The label of the step playing now, or empty before the first and after the last.
  std::string current() const;

 private:
  void Fail(const std::string& label, const std::string& why);
  engine::App& app_;
  Script script_;
  bool started_ = false;
  bool failed_ = false;
  int failCode_ = 1;
  bool begun_ = false;  // the step at next_ has begun
  int waited_ = 0;      // frames the step at next_ (or the home screen) has been waited for
  size_t next_ = 0;
};

}  // namespace VelmoFramework
