#pragma once
// Sorting layers: named draw bands for the transparent queue, drawn in table order. The
// table is the project's (a game sets its own at start-up); the default has one band.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SortingLayers {
 public:
  // Position of a layer in draw order; unknown names sort as "Default" (index 0).
  static int index(std::string_view name);
  static bool exists(std::string_view name);
  static const std::string& name(int index);
  static const std::vector<std::string>& all();
  // Replaces the table; the first entry is the default band.
  static void set(std::vector<std::string> names);
  static void reset();  // "Default" only
};

}  // namespace engine
