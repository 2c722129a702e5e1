#pragma once
// The weapons' registrations: their component types by name for templates.
namespace VelmoFramework {
void RegisterWeaponTypes();
}
