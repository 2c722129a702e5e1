/*
 * Animates a liquid surface as a travelling sine and answers height queries. The vertex update and
 * GetWaveHeight both go through GetWaveHeightLocal, so a change to the formula reaches the drawn
 * surface and the queries together.
 */
#include "sandbox/Wave.hpp"

#include <cmath>
#include <vector>

#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace VelmoFramework {

namespace {

engine::Ref<Wave>& LastWave() {
  static engine::Ref<Wave> last;
  return last;
}

}  // namespace

void Wave::reflect(engine::Reflector<Wave>& r) {
  r.field("amplitude", &Wave::amplitude)
      .field("length", &Wave::length)
      .field("speed", &Wave::speed)
      .field("offset", &Wave::offset);
}

Wave* Wave::instance() { return LastWave().get(); }

// With amplitude 1, length 2 and offset 0, x = 3.14 gives sin(1.57), about 1, a crest; the pattern
// repeats every 2 * pi * length, about 12.6 units. The length divides x, so it must not be 0.
float Wave::GetWaveHeightLocal(float x) const { return amplitude * std::sin(x / length + offset); }

float Wave::GetWaveHeight(float x) const { return transform().position().y + GetWaveHeightLocal(x); }

void Wave::onCreate() {
  LastWave() = engine::Ref<Wave>(this);
  engine::MeshFilter* filter = getComponent<engine::MeshFilter>();
  meshFilter = engine::Ref<engine::MeshFilter>(filter);
  // The template's mesh is shared by every copy: this wave writes only into its own.
  if (filter && filter->mesh()) filter->setMesh(filter->mesh()->clone());
  y_Position = transform().position().y;
}

void Wave::onUpdate() {
  engine::MeshFilter* filter = meshFilter.get();
  if (filter && filter->mesh()) {
    engine::Mesh& mesh = *filter->mesh();
    const float worldX = transform().position().x;
    std::vector<engine::Vec3> vertices = mesh.vertices();
    for (engine::Vec3& v : vertices) v.y = GetWaveHeightLocal(worldX + v.x);
    mesh.setVertices(std::move(vertices));
    mesh.recalculateNormals();
  }
  // A growing offset moves the crests towards negative x by length * speed per unit of time, 2
  // with the default values.
  offset += scene().time().frameDelta() * speed;
  y_Position = transform().position().y;
}

void Wave::onDestroy() {
  // An older wave that is destroyed must not clear the entry of a newer one.
  if (LastWave().get() == this) LastWave() = {};
}

}  // namespace VelmoFramework
