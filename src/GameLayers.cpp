/*
 * Registers the game's types by calling each group's registration function once, in the order
 * written; it keeps no state of its own.
 */
#include "src/GameLayers.hpp"

#include "framework/GameTypes.hpp"
#include "humans/HumanTypes.hpp"
#include "machines/MachineTypes.hpp"
#include "sandbox/SandboxTypes.hpp"
#include "ui/UITypes.hpp"
#include "weapons/WeaponTypes.hpp"

namespace VelmoFramework {

void RegisterGameTypes() {
  RegisterFrameworkTypes();
  RegisterSandboxTypes();
  RegisterHumanTypes();
  RegisterWeaponTypes();
  RegisterMachineTypes();
  RegisterUITypes();
}

}  // namespace VelmoFramework
