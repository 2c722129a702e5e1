#pragma once
// Whole-file reads and writes. Writes replace atomically: the bytes go to a hidden temporary
// file in the target's folder, are synced, and the temporary is renamed over the target, so a
// crash or a failed write leaves the old file as it was. Functions report problems through an
// optional error text that names the file; they never log and never throw.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::files {

using Path = std::filesystem::path;

inline constexpr std::uintmax_t kNoCap = std::numeric_limits<std::uintmax_t>::max();
// Reads of player files (maps, mods) refuse anything larger.
inline constexpr std::uintmax_t kPlayerFileCap = 8u * 1024u * 1024u;

bool exists(const Path& path);
bool isFile(const Path& path);
bool isFolder(const Path& path);

// Creates the folder and its parents; an existing folder is success.
bool createFolders(const Path& folder, std::string* error = nullptr);

// Deletes a file or an empty folder. A missing path is success.
bool remove(const Path& path, std::string* error = nullptr);

// The whole file. `cap` bounds the size; a larger file fails without being read. Anything
// but a regular file (a folder, a named pipe, a device) fails at once, without waiting.
// readText drops a leading UTF-8 byte-order mark.
std::optional<std::string> readText(const Path& file, std::uintmax_t cap = kNoCap, std::string* error = nullptr);
std::optional<std::vector<std::uint8_t>> readBytes(const Path& file, std::uintmax_t cap = kNoCap,
                                                   std::string* error = nullptr);

// Creates the missing folders, then replaces the file atomically.
bool writeText(const Path& file, std::string_view text, std::string* error = nullptr);
bool writeBytes(const Path& file, std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Deletes temporaries left beside `file` by writes that never reached their rename.
void removeStaleTemps(const Path& file);

struct ListOptions {
  // Extensions with or without the dot, any letter case; empty means every file.
  std::vector<std::string> extensions;
  bool includeHidden = false;   // names starting with '.', which covers our temporaries
  bool includeFolders = false;  // folders are listed too (the extension filter skips them)
  // Named pipes, sockets and devices are listed too, so a reader can refuse each by name.
  bool includeSpecial = false;
};

// Entries of a folder (not recursive), sorted by name. Symbolic links count as what they
// point to; broken links are skipped. A folder that cannot be read gives nullopt.
std::optional<std::vector<Path>> list(const Path& folder, const ListOptions& options = {},
                                      std::string* error = nullptr);

// Whether `path` ends in one of `extensions` (with or without the dot, ASCII case ignored).
bool hasExtension(const Path& path, std::span<const std::string> extensions);

// A single plain file name: not empty, not "." or "..", no '/' or '\\', no control bytes,
// at most 255 bytes.
bool isPlainName(std::string_view name);
// folder/name for a plain name, nullopt otherwise; the result cannot leave `folder`.
std::optional<Path> joinName(const Path& folder, std::string_view name);

namespace testing {
// Called after the temporary is complete and synced, right before the rename. Tests use it
// to stand in for a crash at the worst moment, or return false to make the write fail there.
// Pass an empty function to remove it.
using BeforeRename = std::function<bool(const Path& temp, const Path& target)>;
void setBeforeRenameHook(BeforeRename hook);
}  // namespace testing

}  // namespace engine::files
