#pragma once
// The screens' registrations: their component types by name for templates.
namespace VelmoFramework {
void RegisterUITypes();
}
