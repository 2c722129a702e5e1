#pragma once
// The validator's checks of humans: templates whose root carries a HumanController, and the
// human rows of the item table at the asset root with their per-part tables.
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

namespace tumble_validate {

// The fourteen parts as direct children of the root, "Head" first, each with a body, one
// collider and a body-part component of its type; the joint tree with each axis out of the
// arena plane, linear motion locked and swing limits that hold every pose the humans take;
// the root's tie to "MiddleBody"; the grip points, "TeamFlag" and "goRangeAttack". One line
// per problem, naming the template and the object.
std::vector<std::string> checkHuman(std::string_view path, const engine::GameObject& root);

// Every human row (Living, para3 true) of the asset root's item table: a body material that
// stands (Meat, Plastic, Wood or Metal) and a per-part table of nine rows, each with health
// above 0.
std::vector<std::string> checkHumanRows();

}  // namespace tumble_validate
