#pragma once
// The whole game: every game folder's registrations, in layer order (framework first, ui
// last). The executable, the asset validator and the tests that run the game's scene call
// it before TypeRegistrations::runAll().
namespace VelmoFramework {
void RegisterGameTypes();
}
