/*
 * Passes whole-file operations on string paths to engine::files and hands the results and error
 * texts back unchanged. The one decision made here is that DeleteFile turns folders away.
 */
#include "framework/FileUltil.hpp"

namespace VelmoFramework {

namespace files = engine::files;

bool FileUltil::IsFileExists(const std::string& pathfile) { return files::isFile(pathfile); }

bool FileUltil::DeleteFile(const std::string& pathfile, std::string* error) {
  // Tested before the removal, so a path found to be a folder never reaches files::remove.
  if (files::isFolder(pathfile)) {
    if (error) *error = pathfile + ": is a folder, not a file";
    return false;
  }
  return files::remove(pathfile, error);
}

bool FileUltil::WriteFile(const std::string& pathfile, std::span<const std::uint8_t> datas, bool /*isReplace*/,
                          std::string* error) {
  return files::writeBytes(pathfile, datas, error);
}

// A std::string or a literal selects this overload, since chars do not convert to a span of
// uint8_t.
bool FileUltil::WriteFile(const std::string& pathfile, std::string_view content, bool /*isReplace*/,
                          std::string* error) {
  return files::writeText(pathfile, content, error);
}

std::optional<std::string> FileUltil::ReadFile(const std::string& pathfile, std::uintmax_t cap, std::string* error) {
  return files::readText(pathfile, cap, error);
}

std::optional<std::vector<std::uint8_t>> FileUltil::ReadFileByte(const std::string& pathfile, std::uintmax_t cap,
                                                                 std::string* error) {
  return files::readBytes(pathfile, cap, error);
}

}  // namespace VelmoFramework
