/*
 * Checks each tutorial screen found in a template: the widgets by name, the pages against the list
 * of steps, the closing clip and the shared dot template. The clip test needs a live animator, so
 * it borrows the caller's scene for a temporary object. The dot template comes from the same
 * scene's library.
 */
#include "tools/validate/tutorial_checks.hpp"

#include "engine/assets/templates.hpp"
#include "engine/core/enums.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/animator.hpp"
#include "framework/GameEnums.hpp"
#include "ui/ItemUITutorialType.hpp"
#include "ui/UITutorial.hpp"

namespace tumble_validate {

namespace {

using ::TutorialType;

// Builds the path by climbing from the object to `root`, both included: a page C under B under
// root A gives "A/B/C", and the root itself gives just its own name.
std::string PathOf(const engine::GameObject& o, const engine::GameObject& root) {
  std::string out = o.name();
  for (const engine::GameObject* up = &o; up != &root && up->parent();) {
    up = up->parent();
    out = up->name() + "/" + out;
  }
  return out;
}

// "hide" exists and its last event, at the clip's end, is "Despawn".
bool HideEndsWithDespawn(const engine::Animator& proto, engine::Scene& scene) {
  // The prototype is const, so its controller file is loaded into a throwaway animator whose
  // states can be looked up.
  engine::GameObject* probe = scene.createObject("tutorial animator");
  auto* a = probe->addComponent<engine::Animator>();
  a->loadControllerFile(proto.controllerPath());
  const engine::Animator::State* hide = a->state("hide");
  // The tests run from left to right, so back() is never called on an empty list. With a clip of
  // length 0.5, a last event at 0.5 passes and one at 0.4 fails. The result is stored before the
  // probe is destroyed, since `hide` belongs to its animator.
  bool ok = hide && hide->clip && !hide->clip->events.empty() && hide->clip->events.back().name == "Despawn" &&
            hide->clip->events.back().time >= hide->clip->length;
  scene.destroyImmediate(probe);
  return ok;
}

}  // namespace

std::vector<std::string> checkTutorial(std::string_view path, const engine::GameObject& root, engine::Scene& scene) {
  std::vector<std::string> out;
  for (const auto* tut : root.getComponentsInChildren<VelmoFramework::UITutorial>(true)) {
    const engine::GameObject& screen = tut->gameObject();
    const std::string where = std::string(path) + ": ";
    for (const char* name : {"contentTut", "txtDesciptionTut", "bt_next", "bt_prev", "bt_close", "containDots"})
      if (!screen.findRecursive(name)) out.push_back(where + PathOf(screen, root) + ": no \"" + name + "\"");
    // Without "contentTut" the page checks are skipped, as its absence has been reported above.
    if (const engine::GameObject* content = screen.findRecursive("contentTut")) {
      const auto steps = engine::enumValues<TutorialType>();
      if (content->childCount() != steps.size())
        out.push_back(where + PathOf(*content, root) + ": " + std::to_string(content->childCount()) +
                      " pages, expected " + std::to_string(steps.size()) + ", one per step");
      // Stops at the shorter of the two lists, so a wrong page count still gets the pages that do
      // exist compared: with 4 pages and 5 steps, pages 0 to 3 are checked.
      for (size_t i = 0; i < content->childCount() && i < steps.size(); ++i) {
        const engine::GameObject& page = *content->child(i);
        const auto* mark = page.getComponent<VelmoFramework::ItemUITutorialType>();
        if (!mark) out.push_back(where + PathOf(page, root) + ": a page without ItemUITutorialType");
        else if (mark->tutType != steps[i])
          out.push_back(where + PathOf(page, root) + ": page " + std::to_string(i) + " shows " +
                        std::string(engine::enumName(mark->tutType)) + ", expected " +
                        std::string(engine::enumName(steps[i])));
      }
    }
    const auto* animator = screen.getComponent<engine::Animator>();
    if (!animator || !HideEndsWithDespawn(*animator, scene))
      out.push_back(where + PathOf(screen, root) +
                    ": its animator's \"hide\" clip does not end with the event \"Despawn\", so a closed "
                    "tutorial would stay in front of every touch");
    const engine::GameObject* dot = engine::TemplateLibrary::of(scene).load("UI/dotUI");
    // The second message names the dot template and not the screen, so every screen that runs into
    // it produces the same text.
    if (!dot) out.push_back(where + "no dot template \"UI/dotUI\"");
    else if (dot->childCount() == 0) out.push_back("UI/dotUI: " + dot->name() + ": no first child for the lit dot");
  }
  return out;
}

}  // namespace tumble_validate
