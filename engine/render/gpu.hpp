#pragma once
// Seams between CPU-side objects and the GL backend. Every call is a no-op without a live
// context, so textures and meshes work the same headless.
#include <cstdint>
#include <vector>

namespace engine {
struct TextureGpu;
struct MeshGpu;
class Texture;

namespace gpu {
bool contextAlive();
void setContextAlive(bool alive);
// Changes with every new context; handles made under another one are stale.
std::uint32_t contextId();
void releaseTexture(TextureGpu& t);
void releaseMesh(MeshGpu& m);
// Reads a render target back into the CPU arrays of its texture.
void readBack(const Texture& t, std::vector<std::uint8_t>& bytes, std::vector<float>& floats);
}  // namespace gpu
}  // namespace engine
