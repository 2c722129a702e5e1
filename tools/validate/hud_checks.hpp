#pragma once
// The validator's checks of the HUD: every widget the HUD's code finds by name, the children
// it looks up among direct children only, the twelve tabs, the mini bars' two columns and
// states, the action menus' templates and option panels, the action table, and a sprite for
// every item row that names one.
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

namespace tumble_validate {

// For a template whose root carries a UIGameplay: one line per problem, naming the template
// and the object.
std::vector<std::string> checkHud(std::string_view path, const engine::GameObject& root);
// "dataAction": every category's first action of a kind other than None, every spritePath a
// sprite, and distinct outer-ring angles within each category's list.
std::vector<std::string> checkActionTable();
// Every non-empty spriteUIPath of "dataItems" resolves to a sprite.
std::vector<std::string> checkItemSprites();

}  // namespace tumble_validate
