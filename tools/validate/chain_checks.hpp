#pragma once
// The validator's check of chains: the links a ChainRotate3DController runs round.
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

namespace tumble_validate {

// Every link of each chain under `root` is set and a child of the same parent as the first, so
// that their local positions lie in one frame. One line per problem, naming the template and
// the chain's object.
std::vector<std::string> checkChains(std::string_view path, const engine::GameObject& root);

}  // namespace tumble_validate
