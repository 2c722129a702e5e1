#pragma once
// One screen's entry in the screen manager: where its template lives, and the template once
// it has been loaded.
#include <string>
#include <utility>

#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace VelmoFramework {

class UIInfo {
 public:
  explicit UIInfo(std::string path) : uiResoucePath(std::move(path)) {}

  engine::Ref<engine::GameObject> uiPrefab;  // empty until first use
  std::string uiResoucePath;
};

}  // namespace VelmoFramework
