#pragma once
// The sandbox's registrations: its component types by name for templates, and the
// managers the root builds from this folder.
namespace VelmoFramework {
void RegisterSandboxTypes();
}
