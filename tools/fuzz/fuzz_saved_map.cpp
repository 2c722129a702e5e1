// Any bytes as a saved map's slot file: no crash, no sanitizer report; a readable map keeps at
// most the record cap, each refused record is left empty with its reason, and kept records
// pass the check's own bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sandbox/SaveLoadMapMgr.hpp"

using namespace VelmoFramework;

namespace {

bool WithinBounds(const ModelObjectData& d) {
  if (!(std::sqrt(d.pos.x * d.pos.x + d.pos.y * d.pos.y + d.pos.z * d.pos.z) <= SavedMapLimits::kMaxDistance))
    return false;
  for (float s : {d.scale.x, d.scale.y, d.scale.z})
    if (!(s != 0.0f && std::fabs(s) <= SavedMapLimits::kMaxScale)) return false;
  return d.objectName.size() <= SavedMapLimits::kMaxNameBytes && std::isfinite(d.mass) && d.mass > 0.0f &&
         std::isfinite(d.gravityScale);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const SavedMapRead read = ReadMapText(text);
  if (!read.readable) {
    if (read.why.empty() || !read.map.objects.empty()) std::abort();  // every refusal says why
    return 0;
  }
  if (read.map.objects.size() > SavedMapLimits::kMaxRecords) std::abort();
  for (const auto& [index, why] : read.refused)
    if (index >= read.map.objects.size() || why.empty() || !read.map.objects[index].id.empty()) std::abort();
  for (const ModelObjectData& d : read.map.objects) {
    if (!d.id.empty() && !WithinBounds(d)) std::abort();
    for (const ModelObjectData& c : d.childObjects)
      if (!WithinBounds(c)) std::abort();
  }
  return 0;
}
