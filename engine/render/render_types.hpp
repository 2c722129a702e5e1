#pragma once
// Makes the render components known to templates by name.
namespace engine {
void registerRenderTypes();
}
