#pragma once
// The validator's check of the projectiles and the effects their hits leave.
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

namespace tumble_validate {

// A template whose root carries a BaseBulletController flies (speedMove above 0) and looks ahead
// (distanceRaycast above 0); its objectID's row is the item check's. The templates of the
// sparks, the smoke puff and the liquid splashes a hit spawns from their pools carry AutoDeSpawn
// on their root, or they would never go back. One line per problem, naming the template.
std::vector<std::string> checkProjectiles(std::string_view path, const engine::GameObject& root);

}  // namespace tumble_validate
