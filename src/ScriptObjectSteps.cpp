/*
 * Resolves object paths to screen points for the steps that press on objects, and plays single key
 * strokes. A path is split and checked by ParseObjectPath when the script is read, then searched
 * for by FindOnScreen when ScreenPointOf needs the point, so it can name an object that appears
 * during the run. The search looks at active objects only. A point that cannot be pressed is
 * reported by throwing ScriptRefusal, while the parsers return an empty result.
 */
#include "src/ScriptObjectSteps.hpp"

#include <cstdint>
#include <utility>

#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "framework/GameMgr.hpp"

namespace VelmoFramework {

namespace {

bool NameMatches(const std::string& pattern, const std::string& name) {
  // "UITutorial*" takes "UITutorial" itself as well as "UITutorialHome"; case counts.
  if (pattern.ends_with('*')) return name.starts_with(std::string_view(pattern).substr(0, pattern.size() - 1));
  return name == pattern;
}

// An active descendant of that exact name: direct children first, then each child's subtree.
engine::GameObject* ActiveDescendant(const engine::GameObject& o, const std::string& name) {
  // Two passes, so that a direct child wins over a deeper object of the same name even when the
  // deeper one sits under an earlier child.
  for (size_t i = 0; i < o.childCount(); ++i)
    if (engine::GameObject* c = o.child(i); c && c->activeInHierarchy() && c->name() == name) return c;
  for (size_t i = 0; i < o.childCount(); ++i)
    if (engine::GameObject* c = o.child(i); c && c->activeInHierarchy())
      if (engine::GameObject* found = ActiveDescendant(*c, name)) return found;
  return nullptr;
}

engine::GameObject* RestOfPath(engine::GameObject& first, const ObjectPath& path) {
  engine::GameObject* at = &first;
  // Starts at 1 because the caller has matched the first name; a name that is not found leaves
  // null, which ends the loop.
  for (size_t i = 1; i < path.names.size() && at; ++i) at = ActiveDescendant(*at, path.names[i]);
  return at;
}

// The first active object of the subtree (itself included, then its children in order)
// that matches the path's first name and under which the rest resolves.
engine::GameObject* SearchTree(engine::GameObject& o, const ObjectPath& path) {
  // An inactive object hides its whole subtree, so the search need not go below it.
  if (!o.activeInHierarchy()) return nullptr;
  // A match on the first name alone is not enough: if the rest fails here, the search goes on
  // among the children.
  if (NameMatches(path.names[0], o.name()))
    if (engine::GameObject* found = RestOfPath(o, path)) return found;
  for (size_t i = 0; i < o.childCount(); ++i)
    if (engine::GameObject* c = o.child(i))
      if (engine::GameObject* found = SearchTree(*c, path)) return found;
  return nullptr;
}

engine::Key KeyNamed(const std::string& name) {
  // Letters are counted on from Key::A, so 'c' gives A + 2; this needs the letter keys to be
  // consecutive in the enum, and the digits likewise from Num0. Capitals are not taken.
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return engine::Key(int(engine::Key::A) + (name[0] - 'a'));
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
    return engine::Key(int(engine::Key::Num0) + (name[0] - '0'));
  static const std::pair<const char*, engine::Key> named[] = {
      {"space", engine::Key::Space}, {"escape", engine::Key::Escape},       {"return", engine::Key::Return},
      {"tab", engine::Key::Tab},     {"backspace", engine::Key::Backspace}, {"delete", engine::Key::Delete},
      {"left", engine::Key::Left},   {"right", engine::Key::Right},         {"up", engine::Key::Up},
      {"down", engine::Key::Down},
  };
  for (const auto& [n, k] : named)
    if (name == n) return k;
  // ParseKey turns Unknown into a parse error, so no step is made for it.
  return engine::Key::Unknown;
}

// A key pressed, then let go in the next frame; it finishes in the frame the game sees the
// release.
class KeyStep : public ScriptStep {
 public:
  explicit KeyStep(engine::Key key) : key_(key) {}
  bool Begin(GameMgr& root, std::string* why) override {
    input_ = root.scene().system<engine::InputSystem>();
    if (!input_) return *why = "the game has no input", false;
    input_->injectKey(key_, true);
    // Remembers the frame of the press, so that Finished can tell when a new frame has come.
    actedIn_ = root.scene().time().frameCount();
    return true;
  }
  // Pressed in frame 10, the key is let go in frame 11 and the step ends in frame 12. The player
  // may ask again in the frame of the press, and the first test keeps both events from falling in
  // that one frame.
  bool Finished(GameMgr& root) override {
    const std::uint64_t now = root.scene().time().frameCount();
    if (now == actedIn_) return false;
    if (released_) return true;
    input_->injectKey(key_, false);
    released_ = true;
    actedIn_ = now;
    return false;
  }

 private:
  engine::Key key_;
  engine::InputSystem* input_ = nullptr;
  std::uint64_t actedIn_ = 0;
  bool released_ = false;
};

}  // namespace

std::optional<ObjectPath> ParseObjectPath(const engine::Json& value, std::string* why) {
  if (!value.is_string()) return std::nullopt;
  ObjectPath path{value.get<std::string>(), {}};
  size_t from = 0;
  while (true) {
    const size_t slash = path.text.find('/', from);
    // Without a further slash the rest of the text is the last name; a path with no slash gives
    // one name.
    path.names.push_back(path.text.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  for (size_t i = 0; i < path.names.size(); ++i) {
    const std::string& n = path.names[i];
    const size_t star = n.find('*');
    // find gives the first star, so a name passes only if that one is also its last character:
    // "a*" is accepted, "a*b" and "a**" are not.
    const bool starOk = star == std::string::npos || (i == 0 && star == n.size() - 1);
    // Empty names come from "", "/a", "a/" or "a//b"; a lone "*" would match whatever active
    // object came first.
    if (n.empty() || n == "*" || !starOk) {
      *why = std::string("expected ") + kObjectPathForm + ", not " + engine::dumpJson(value);
      return std::nullopt;
    }
  }
  return path;
}

engine::GameObject* FindOnScreen(engine::Scene& scene, const ObjectPath& path) {
  engine::UiSystem* ui = engine::UiSystem::of(scene);
  if (ui) {
    const std::vector<engine::Canvas*> canvases = ui->canvasesInDrawOrder();
    // Walked backwards because the canvas drawn last lies on top and should win.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
      if (engine::GameObject* found = SearchTree((*it)->gameObject(), path)) return found;
  }
  for (size_t i = 0; i < scene.rootCount(); ++i) {
    engine::GameObject* r = scene.root(i);
    if (!r || r->getComponent<engine::Canvas>()) continue;  // searched above, in canvas order
    if (engine::GameObject* found = SearchTree(*r, path)) return found;
  }
  return nullptr;
}

engine::Vec2 ScreenPointOf(GameMgr& root, const ObjectPath& path) {
  engine::Scene& scene = root.scene();
  // The rectangles read below have to be laid out already, or the centre would be a stale one.
  if (engine::UiSystem* ui = engine::UiSystem::of(scene)) ui->layoutNow();  // a screen shown this frame
  engine::GameObject* obj = FindOnScreen(scene, path);
  const std::string named = "\"" + path.text + "\"";
  if (!obj) throw ScriptRefusal("nothing on screen is " + named);
  engine::Vec2 at(0.0f);
  if (auto* rect = obj->getComponent<engine::RectTransform>()) {
    at = rect->screenRect().center();
    // Being active does not make an object visible: each mask on the way up must contain the
    // centre. Only the centre is tested, since that is where the press goes.
    for (engine::GameObject* up = obj; up; up = up->parent())
      if (up->getComponent<engine::RectMask>())
        if (auto* clip = up->getComponent<engine::RectTransform>(); clip && !clip->screenRect().contains(at))
          throw ScriptRefusal(named + " (" + obj->name() + ") is clipped out of sight by " + up->name());
  } else {
    const engine::Camera* cam = root.mainCamera.get();
    if (!cam) throw ScriptRefusal(named + " (" + obj->name() + ") is in the world, and there is no main camera");
    const engine::Vec3 p = cam->worldToScreenPoint(obj->transform().position());
    // A point behind the camera can still project to plausible x and y, so depth is tested before
    // they are used.
    if (p.z <= 0.0f) throw ScriptRefusal(named + " (" + obj->name() + ") is behind the camera");
    at = engine::Vec2(p.x, p.y);
  }
  const engine::InputSystem* input = scene.system<engine::InputSystem>();
  // With no input system the screen counts as 0 by 0.
  const engine::Vec2i screen = input ? input->screenSize() : engine::Vec2i(0);
  if (!engine::RectF(0.0f, 0.0f, float(screen.x), float(screen.y)).contains(at))
    throw ScriptRefusal(named + " (" + obj->name() + ") is off the screen");
  return at;
}

std::unique_ptr<ScriptStep> ParseKey(const engine::Json& value, std::string*) {
  if (!value.is_string()) return nullptr;
  const engine::Key key = KeyNamed(value.get<std::string>());
  if (key == engine::Key::Unknown) return nullptr;
  return std::make_unique<KeyStep>(key);
}

}  // namespace VelmoFramework
