#include "src/ScriptPlayer.hpp"

#include <cmath>
#include <cstdint>
#include <exception>

#include "engine/app/app.hpp"
#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/enums.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"
#include "framework/GameEnums.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/MeshDestroy.hpp"

namespace VelmoFramework {

namespace {

// Scripts are written by hand: 1 MiB is far more than any needs.
constexpr std::uintmax_t kMaxScriptBytes = 1u << 20;
// Entering play places the arena in the same frame; a few frames allow for a slower switch.
constexpr int kPlayPatienceFrames = 30;
// The loading wait is 4 s: allow far more, at 90 frames a second.
constexpr int kHomePatienceFrames = 90 * 60;

// The value as an exact name of E ("Map2", "FireArm"), or none.
template <class E>
std::optional<E> NameOf(const engine::Json& v) {
  if (!v.is_string()) return std::nullopt;
  return engine::enumFromName<E>(v.get<std::string>());
}

class PlayStep : public ScriptStep {
 public:
  explicit PlayStep(MapName map) : map_(map) {}
  // As the home screen's play button, with this arena chosen.
  bool Begin(GameMgr& root, std::string* why) override {
    if (!root.sceneMgr || !root.generalVariables) return *why = "the game has no scene manager", false;
    root.generalVariables->mapSelected = static_cast<int>(map_);
    root.sceneMgr->LoadGameplay();
    return true;
  }
  bool Finished(GameMgr& root) override {
    GameplayMgr* gameplay = root.gameplayMgr.get();
    return gameplay && gameplay->goMap && gameplay->goMap->activeInHierarchy() && root.popupMgr &&
           root.popupMgr->CheckPopupActive(UIName::UIGameplay);
  }
  int Patience() const override { return kPlayPatienceFrames; }
  std::string Stalled() const override {
    return "play was not entered on " + std::string(engine::enumName(map_)) + " (see the log above)";
  }

 private:
  MapName map_;
};

GameplayMgr* Gameplay(GameMgr& root, std::string* why) {
  GameplayMgr* gameplay = root.gameplayMgr.get();
  if (!gameplay) *why = "the game has no GameplayMgr";
  return gameplay;
}

// As a catalogue button: the event first, then the choice.
class ChooseStep : public ScriptStep {
 public:
  ChooseStep(CategoryItemType category, ObjectID id) : category_(category), id_(id) {}
  bool Begin(GameMgr& root, std::string* why) override {
    GameplayMgr* gameplay = Gameplay(root, why);
    if (!gameplay) return false;
    if (root.gameEvents) root.gameEvents->onClickItem.raise(id_);
    gameplay->ClickItem(category_, id_);
    return true;
  }

 private:
  CategoryItemType category_;
  ObjectID id_;
};

// As a tap on the arena at a world point.
class SpawnStep : public ScriptStep {
 public:
  explicit SpawnStep(engine::Vec3 at) : at_(at) {}
  bool Begin(GameMgr& root, std::string* why) override {
    GameplayMgr* gameplay = Gameplay(root, why);
    if (!gameplay) return false;
    gameplay->SpawnItemAtPos(at_);
    return true;
  }

 private:
  engine::Vec3 at_;
};

// A template placed by resource path at a world point and registered with no id, so that a
// later step can address it.
class SpawnTemplateStep : public ScriptStep {
 public:
  SpawnTemplateStep(std::string path, engine::Vec3 at) : path_(std::move(path)), at_(at) {}
  bool Begin(GameMgr& root, std::string* why) override {
    GameplayMgr* gameplay = Gameplay(root, why);
    if (!gameplay) return false;
    // Looked up first, so that a missing one is told once, here.
    if (engine::Resources::find(path_, engine::AssetKind::Template).empty())
      return *why = "no template \"" + path_ + "\"", false;
    engine::GameObject* placed = engine::TemplateLibrary::of(gameplay->scene())
                                     .instantiate(path_, at_, engine::identityQuat(), gameplay->goMap.get());
    if (!placed) return *why = "template \"" + path_ + "\" cannot be used", false;
    gameplay->AddObjectToList(placed);
    return true;
  }
  int FailCode() const override { return 2; }

 private:
  std::string path_;
  engine::Vec3 at_;
};

// Breaks every MeshDestroy of the n-th registered object (from 0, in registration order).
class ShatterStep : public ScriptStep {
 public:
  explicit ShatterStep(size_t index) : index_(index) {}
  bool Begin(GameMgr& root, std::string* why) override {
    GameplayMgr* gameplay = Gameplay(root, why);
    if (!gameplay) return false;
    if (index_ >= gameplay->allObjects.size() || !gameplay->allObjects[index_].first)
      return *why = "no registered object " + std::to_string(index_), false;
    std::vector<MeshDestroy*> breakers = gameplay->allObjects[index_].first->getComponentsInChildren<MeshDestroy>();
    if (breakers.empty()) return *why = "registered object " + std::to_string(index_) + " has no MeshDestroy", false;
    for (MeshDestroy* m : breakers) m->DestroyMesh();
    return true;
  }

 private:
  size_t index_;
};

// Finishes `frames` frames after the one it began in.
class WaitStep : public ScriptStep {
 public:
  explicit WaitStep(int frames) : left_(frames) {}
  bool Begin(GameMgr&, std::string*) override { return true; }
  bool Finished(GameMgr&) override {
    if (left_ == 0) return true;
    --left_;
    return false;
  }

 private:
  int left_;
};

std::unique_ptr<ScriptStep> ParsePlay(const engine::Json& v, std::string*) {
  if (auto map = NameOf<MapName>(v)) return std::make_unique<PlayStep>(*map);
  return nullptr;
}

std::unique_ptr<ScriptStep> ParseChoose(const engine::Json& v, std::string* why) {
  if (!v.is_array() || v.size() != 2) return nullptr;
  auto category = NameOf<CategoryItemType>(v[0]);
  if (!category) return *why = "no category " + engine::dumpJson(v[0]), nullptr;
  auto id = NameOf<ObjectID>(v[1]);
  if (!id) return *why = "no item " + engine::dumpJson(v[1]), nullptr;
  return std::make_unique<ChooseStep>(*category, *id);
}

std::unique_ptr<ScriptStep> ParseSpawn(const engine::Json& v, std::string*) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return nullptr;
  const engine::Vec3 at(v[0].get<float>(), v[1].get<float>(), 0.0f);
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return nullptr;
  return std::make_unique<SpawnStep>(at);
}

std::unique_ptr<ScriptStep> ParseWait(const engine::Json& v, std::string*) {
  if (!v.is_number_integer()) return nullptr;
  const auto frames = v.get<std::int64_t>();
  if (frames < 0 || frames > INT32_MAX) return nullptr;
  return std::make_unique<WaitStep>(static_cast<int>(frames));
}

std::unique_ptr<ScriptStep> ParseSpawnTemplate(const engine::Json& v, std::string*) {
  if (!v.is_array() || v.size() != 3 || !v[0].is_string() || !v[1].is_number() || !v[2].is_number()) return nullptr;
  const engine::Vec3 at(v[1].get<float>(), v[2].get<float>(), 0.0f);
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return nullptr;
  return std::make_unique<SpawnTemplateStep>(v[0].get<std::string>(), at);
}

std::unique_ptr<ScriptStep> ParseShatter(const engine::Json& v, std::string*) {
  if (!v.is_number_integer() || v.get<std::int64_t>() < 0) return nullptr;
  return std::make_unique<ShatterStep>(static_cast<size_t>(v.get<std::int64_t>()));
}

std::string KindNames() {
  std::string out;
  for (const ScriptStepKind& k : ScriptStepKinds()) out += (out.empty() ? "" : ", ") + k.name;
  return out;
}

}  // namespace

const std::vector<ScriptStepKind>& ScriptStepKinds() {
  static const std::vector<ScriptStepKind> kinds = {
      {"play", "a map name such as \"Map2\"", &ParsePlay},
      {"choose", "[category, item] such as [\"FireArm\", \"Pistol\"]", &ParseChoose},
      {"spawn", "a world point [x, y]", &ParseSpawn},
      {"wait", "a whole number of frames, 0 or more", &ParseWait},
      {"spawnTemplate", "[template, x, y] such as [\"Tests/ShatterCube\", 0, 2]", &ParseSpawnTemplate},
      {"shatter", "the index of a registered object, from 0", &ParseShatter},
  };
  return kinds;
}

std::optional<Script> ParseScript(std::string_view text, const std::string& file, std::string* error) {
  const std::string where = "script " + file + ": ";
  std::string why;
  std::optional<engine::Json> json = engine::parseJson(text, &why);
  if (!json) return *error = where + why, std::nullopt;
  if (!json->is_array())
    return *error = where + "expected a list of steps such as [{\"play\": \"Map1\"}, {\"wait\": 30}]", std::nullopt;
  Script script;
  script.file = file;
  for (size_t i = 0; i < json->size(); ++i) {
    const engine::Json& step = (*json)[i];
    std::string label = "step " + std::to_string(i + 1);
    if (!step.is_object() || step.size() != 1)
      return *error = where + label + ": expected one kind of step and its value, such as {\"wait\": 30}", std::nullopt;
    const std::string& kind = step.begin().key();
    label += " (" + kind + ")";
    const ScriptStepKind* found = nullptr;
    for (const ScriptStepKind& k : ScriptStepKinds())
      if (k.name == kind) found = &k;
    if (!found) return *error = where + label + ": unknown step; the steps are " + KindNames(), std::nullopt;
    why.clear();
    std::unique_ptr<ScriptStep> made = found->parse(step.begin().value(), &why);
    if (!made) {
      if (why.empty()) why = "expected " + found->form + ", not " + engine::dumpJson(step.begin().value());
      return *error = where + label + ": " + why, std::nullopt;
    }
    script.steps.push_back({std::move(label), std::move(made)});
  }
  return script;
}

std::optional<Script> LoadScript(const std::string& file, std::string* error) {
  std::string why;
  std::optional<std::string> text = engine::files::readText(file, kMaxScriptBytes, &why);
  if (!text) return *error = "script " + file + ": cannot read it: " + why, std::nullopt;
  return ParseScript(*text, file, error);
}

ScriptPlayer::ScriptPlayer(engine::App& app, Script script) : app_(app), script_(std::move(script)) {
  // The budget counts from the first step, not through the loading wait.
  app_.holdFrameBudget();
}

std::string ScriptPlayer::current() const {
  return started_ && next_ < script_.steps.size() ? script_.steps[next_].label : std::string();
}

void ScriptPlayer::Fail(const std::string& label, const std::string& why) {
  engine::log::error("script " + script_.file + ": " + label + ": " + why);
  failed_ = true;
  app_.requestQuit();
}

void ScriptPlayer::uiEvents() {
  if (failed_ || (started_ && finished())) return;
  GameMgr* root = GameMgr::instance();
  if (!started_) {
    if (!root || !root->popupMgr || !root->popupMgr->CheckPopupActive(UIName::UIHome)) {
      // The budget is held until the home screen: a game that never gets there ends the run.
      if (++waited_ > kHomePatienceFrames) Fail("before step 1", "the home screen was not shown");
      return;
    }
    started_ = true;
    app_.restartFrameBudget();
    engine::log::info("script " + script_.file + ": the home screen is shown; " + std::to_string(script_.steps.size()) +
                      " steps");
  }
  if (!root) return Fail(current(), "the game is gone");
  while (next_ < script_.steps.size()) {
    Script::Entry& e = script_.steps[next_];
    std::string why;
    try {
      if (!begun_) {
        begun_ = true;
        waited_ = 0;
        if (!e.step->Begin(*root, &why)) {
          failCode_ = e.step->FailCode();
          return Fail(e.label, why);
        }
      }
      if (!e.step->Finished(*root)) {
        if (e.step->Patience() >= 0 && ++waited_ > e.step->Patience()) return Fail(e.label, e.step->Stalled());
        return;
      }
    } catch (const std::exception& ex) {
      return Fail(e.label, ex.what());
    }
    ++next_;
    begun_ = false;
  }
  engine::log::info("script " + script_.file + ": done");
}

}  // namespace VelmoFramework
