#pragma once
// Starts the game in an application: offers the root the platform's services, then loads
// the game's scene, whose root runs the start-up in its creation step. Run the type
// registrations (engine and RegisterGameTypes) first.
#include <string_view>

namespace engine {
class App;
}

namespace VelmoFramework {

// Resource path of the game's one scene.
inline constexpr std::string_view kGameScenePath = "Scenes/Main";

// False, with the problems logged, when the scene file is missing or broken; nothing is
// added to the scene then.
bool StartGame(engine::App& app);

}  // namespace VelmoFramework
