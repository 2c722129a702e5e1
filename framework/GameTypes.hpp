#pragma once
// Registers every game component type by name, for templates. The app and the asset
// validator call it before loading any template.
namespace VelmoFramework {
void RegisterGameTypes();
}
