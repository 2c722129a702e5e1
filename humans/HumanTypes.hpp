#pragma once
// The humans' registrations: their component types by name for templates.
namespace VelmoFramework {
void RegisterHumanTypes();
}
