#pragma once
// Checks of the arena templates (those whose root carries a MapController, and everything
// under "Maps/"): the six walls with box colliders on their layers, the floor's tag, no
// ray-visible collider in front of the slab, and the liquid container with its three levels
// and their pools.
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

namespace tumble_validate {

// Problems of one loaded template, each naming the template and the object.
std::vector<std::string> checkArena(std::string_view path, const engine::GameObject& root);

}  // namespace tumble_validate
