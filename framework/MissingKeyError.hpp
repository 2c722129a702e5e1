#pragma once
// A lookup for an id, action, body part or preference key that has no entry. Shipped data
// never triggers it unless the data itself is wrong, so the message names what was asked
// for; code that works on outside data (saved maps, mod files) catches it, logs and skips.
#include <stdexcept>
#include <string>

namespace VelmoFramework {

class MissingKeyError : public std::out_of_range {
 public:
  explicit MissingKeyError(const std::string& what) : std::out_of_range(what) {}
};

}  // namespace VelmoFramework
