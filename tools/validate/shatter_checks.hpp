#pragma once
// The validator's check of breakable objects: what a MeshDestroy needs to shatter.
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

namespace tumble_validate {

// The most cutting rounds a template may ask for: each round doubles the pieces.
constexpr int kMaxCutCascades = 5;

// Each MeshDestroy under `root` has its `parent` set, sits on an object with a mesh and a
// collider that belongs to a body (on the object or above it), and has `CutCascades` from 1 to
// kMaxCutCascades. One line per problem, naming the template and the object.
std::vector<std::string> checkMeshDestroy(std::string_view path, const engine::GameObject& root);

}  // namespace tumble_validate
