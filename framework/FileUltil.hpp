#pragma once
// Whole-file reads and writes for saved maps and mod files. Paths are full paths with '/'
// separators. Writes create the missing folders and replace the file atomically (a
// temporary beside it, synced, then renamed over it), so a failed or interrupted write
// leaves the old file as it was. Failures come back to the caller, with a message naming
// the file in *error; nothing here logs or throws.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/files.hpp"

namespace VelmoFramework {

class FileUltil {
 public:
  FileUltil() = delete;

  static bool IsFileExists(const std::string& pathfile);
  // A missing file is success; a folder is refused.
  static bool DeleteFile(const std::string& pathfile, std::string* error = nullptr);

  // `isReplace` is kept for the callers' sake: every write replaces the whole content, and
  // never by deleting first.
  static bool WriteFile(const std::string& pathfile, std::span<const std::uint8_t> datas, bool isReplace,
                        std::string* error = nullptr);
  static bool WriteFile(const std::string& pathfile, std::string_view content, bool isReplace,
                        std::string* error = nullptr);

  // The whole text (a leading UTF-8 byte-order mark dropped) or the whole content. `cap`
  // bounds the size; a larger file fails unread.
  static std::optional<std::string> ReadFile(const std::string& pathfile, std::uintmax_t cap = engine::files::kNoCap,
                                             std::string* error = nullptr);
  static std::optional<std::vector<std::uint8_t>> ReadFileByte(const std::string& pathfile,
                                                               std::uintmax_t cap = engine::files::kNoCap,
                                                               std::string* error = nullptr);
};

}  // namespace VelmoFramework
