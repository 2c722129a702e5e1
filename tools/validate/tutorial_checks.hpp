#pragma once
// The validator's check of the tutorial screen: its pages, its closing clip and its dots.
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace tumble_validate {

// Each UITutorial under `root` has "contentTut" holding one page per tutorial step in the
// steps' order, each marked with its step; the widgets the screen finds by name; an animator
// whose "hide" clip ends with the event "Despawn"; and a "UI/dotUI" whose first child is the
// lit dot. One line per problem, naming the template and the object.
std::vector<std::string> checkTutorial(std::string_view path, const engine::GameObject& root, engine::Scene& scene);

}  // namespace tumble_validate
