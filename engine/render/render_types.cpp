/*
 * Enters each render component type in TypeRegistry under the string by which templates refer to
 * it.
 */
#include "engine/render/render_types.hpp"

#include "engine/render/animator.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/line_renderer.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/text_renderer.hpp"

namespace engine {

// The strings are lookup keys, so changing one breaks templates that use the old name. A new
// render component needs its own line here to be found by name.
void registerRenderTypes() {
  TypeRegistry::add<Camera>("Camera");
  TypeRegistry::add<Light>("Light");
  TypeRegistry::add<SpriteRenderer>("SpriteRenderer");
  TypeRegistry::add<MeshFilter>("MeshFilter");
  TypeRegistry::add<MeshRenderer>("MeshRenderer");
  TypeRegistry::add<LineRenderer>("LineRenderer");
  TypeRegistry::add<TrailRenderer>("TrailRenderer");
  TypeRegistry::add<SplineRenderer>("SplineRenderer");
  TypeRegistry::add<TextRenderer>("TextRenderer");
  TypeRegistry::add<ParticleSystem>("ParticleSystem");
  TypeRegistry::add<Animator>("Animator");
}

}  // namespace engine
