#pragma once
// The framework's own registrations: its component types by name for templates and the
// game's layer names. Each game folder above has one such file of its own; src/GameLayers
// runs them all in layer order before any template loads.
namespace VelmoFramework {
void RegisterFrameworkTypes();
}
