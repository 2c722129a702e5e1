#pragma once
// The machines' registrations: their component types by name for templates.
namespace VelmoFramework {
void RegisterMachineTypes();
}
