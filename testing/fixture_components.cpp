/*
 * Holds the one process-wide journal, created on first use and never cleared here, and registers
 * both components.
 */
#include "testing/fixture_components.hpp"

namespace engine::fixtures {

std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

void registerFixtureComponents() {
  TypeRegistry::add<Probe>("Probe");
  TypeRegistry::add<Link>("Link");
}

}  // namespace engine::fixtures
