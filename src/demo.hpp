#pragma once
// A small scene that exercises the engine core headless: templates, routines, tweens.
#include <string>

namespace engine {
class Scene;
}

namespace demo {

void registerTypes();
// Builds the demo into the scene; returns false when its templates are missing.
bool build(engine::Scene& scene);
// One line describing the run so far.
std::string summary(engine::Scene& scene);

}  // namespace demo
