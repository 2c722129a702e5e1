// Any bytes as a mod file: no crash, no sanitizer report, and only mod templates come back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/DataMobFile.hpp"

using namespace VelmoFramework;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto record = ReadDataMobFile(text, &error);
  if (record && !IsMobTemplate(record->idItem)) std::abort();
  if (!record && error.empty()) std::abort();  // every refusal says why
  return 0;
}
