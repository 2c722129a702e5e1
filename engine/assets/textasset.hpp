#pragma once
// Text assets: tables (CSV) and other text, loaded by resource path as UTF-8.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/resources.hpp"

namespace engine {

struct TextAsset {
  std::string path;            // resource path
  std::filesystem::path file;  // the file it came from
  std::string text;            // UTF-8, without a byte-order mark
};

using TextAssetPtr = std::shared_ptr<const TextAsset>;

class TextAssets {
 public:
  // Null when missing (warned once). Broken UTF-8 is kept byte for byte and warned about.
  static TextAssetPtr load(std::string_view path);
  // The text, or "" when missing.
  static std::string text(std::string_view path);
  // Completes by the next frame's drain of the load queue.
  static std::shared_ptr<LoadRequest<TextAssetPtr>> loadAsync(std::string_view path);
};

// Byte offset of the first invalid UTF-8 sequence (overlong forms, surrogates and values
// past U+10FFFF included), or npos when the text is valid.
size_t findInvalidUtf8(std::string_view text);

// Problems that make a CSV table unreadable, each as "line N: ...": broken UTF-8, a quoted
// cell that never closes, and a header that names a column twice. Commas split cells, a
// double quote opens a quoted cell in which commas and line breaks are text and "" or \"
// stand for a quote; an empty line is no row.
std::vector<std::string> checkCsv(std::string_view text);

}  // namespace engine
