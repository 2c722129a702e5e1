#pragma once
// The validator's check of the fired things with bodies (the rubber bullet, the shell casings)
// and of the exploding projectiles.
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

namespace tumble_validate {

// A rubber bullet has a body and a collider, a speedMove and a maxReflection above 0; a shell
// casing has a body, and it and every collider under it sit on "NoTriggerAll", so it never
// meets its gun or holder; an exploding projectile has a radiusEffect above 0. One line per problem, naming the
// template and the object.
std::vector<std::string> checkShots(std::string_view path, const engine::GameObject& root);

}  // namespace tumble_validate
