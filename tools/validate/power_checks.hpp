#pragma once
// The validator's check of the powers and the explosion effects: what makes them act and go.
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

namespace tumble_validate {

// A template whose root carries a power names its objectID; Blast and Lightning, which
// nothing else returns to the pool, carry AutoDeSpawn; so does every explosion effect
// (a template under "Effects/ExplosionEffects/") except the black hole, which goes by itself
// and needs a trigger on its root. One line per problem, naming the template and the object.
std::vector<std::string> checkPowers(std::string_view path, const engine::GameObject& root);

}  // namespace tumble_validate
