#include "framework/PrefsMgr.hpp"

namespace VelmoFramework {

namespace {

engine::Preferences*& CurrentStore() {
  static engine::Preferences* store = nullptr;
  return store;
}

// Stands in until the root hands over the platform's store; nothing flushes it.
engine::Preferences& MemoryStore() {
  static engine::Preferences memory{std::filesystem::path()};
  return memory;
}

}  // namespace

void PrefsMgr::SetStore(engine::Preferences* store) { CurrentStore() = store; }

engine::Preferences& PrefsMgr::Store() {
  engine::Preferences* store = CurrentStore();
  return store ? *store : MemoryStore();
}

}  // namespace VelmoFramework
