#include "src/GameLayers.hpp"

#include "framework/GameTypes.hpp"
#include "humans/HumanTypes.hpp"
#include "sandbox/SandboxTypes.hpp"
#include "ui/UITypes.hpp"

namespace VelmoFramework {

void RegisterGameTypes() {
  RegisterFrameworkTypes();
  RegisterSandboxTypes();
  RegisterHumanTypes();
  RegisterUITypes();
}

}  // namespace VelmoFramework
