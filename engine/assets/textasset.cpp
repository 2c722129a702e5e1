/*
 * Loads text files by resource path through one shared cache and checks CSV text for problems. On
 * loading, the bytes lose their byte-order mark and are scanned for broken UTF-8, which is logged
 * while the text is kept. The asynchronous form queues that same load and completes a shared
 * request with its result. checkCsv reuses the scan and line counting but returns its findings
 * instead of logging them.
 */
#include "engine/assets/textasset.hpp"

#include <set>

#include "engine/core/log.hpp"
#include "engine/core/text.hpp"

namespace engine {

namespace {

// 1-based line of a byte offset; "\r\n" and a lone '\r' each end one line.
size_t lineOf(std::string_view text, size_t offset) {
  size_t line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') ++line;
    else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) ++line;
  }
  return line;
}

std::string_view stripBom(std::string_view s) {
  if (s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF && static_cast<unsigned char>(s[1]) == 0xBB &&
      static_cast<unsigned char>(s[2]) == 0xBF)
    s.remove_prefix(3);
  return s;
}

TextAssetPtr loadTextFile(const std::filesystem::path& file, const std::string& path) {
  std::optional<std::string> bytes = readFileBytes(file);
  if (!bytes) {
    log::error(Resources::displayName(file) + ": cannot be read");
    return nullptr;
  }
  auto asset = std::make_shared<TextAsset>();
  asset->path = path;
  asset->file = file;
  asset->text = std::string(stripBom(*bytes));
  size_t bad = findInvalidUtf8(asset->text);
  if (bad != std::string::npos)
    log::warn(Resources::displayName(file) + ": line " + formatInt(lineOf(asset->text, bad)) +
              ": text is not valid UTF-8");
  return asset;
}

ResourceCache<TextAsset>& cache() {
  static ResourceCache<TextAsset> c(AssetKind::Text, loadTextFile);
  return c;
}

}  // namespace

TextAssetPtr TextAssets::load(std::string_view path) { return cache().get(path); }

std::string TextAssets::text(std::string_view path) {
  TextAssetPtr a = load(path);
  return a ? a->text : std::string();
}

std::shared_ptr<LoadRequest<TextAssetPtr>> TextAssets::loadAsync(std::string_view path) {
  auto req = std::make_shared<LoadRequest<TextAssetPtr>>();
  // The job owns a copy of the path, since the caller's view may be gone when it runs; a failed
  // load completes the request with null.
  LoadQueue::push([req, p = std::string(path)] { req->complete(load(p)); });
  return req;
}

size_t findInvalidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n;
    uint32_t cp;
    // n counts the continuation bytes and cp starts with the lead byte's payload bits: for E2 82
    // AC, n is 2 and cp goes 0x2, 0x82, 0x20AC. Stray continuation bytes and leads from F8 up
    // match no case.
    if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1Fu;
    else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0Fu;
    else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07u;
    else return i;
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return i;
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    // Smallest value allowed for each n: C0 80 decodes to 0, below 0x80, so it is overlong. The
    // offset returned is the lead byte's.
    static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += n + 1;
  }
  return std::string_view::npos;
}

std::vector<std::string> checkCsv(std::string_view text) {
  std::vector<std::string> problems;
  text = stripBom(text);
  if (size_t bad = findInvalidUtf8(text); bad != std::string_view::npos)
    problems.push_back("line " + formatInt(lineOf(text, bad)) + ": text is not valid UTF-8");

  // Follows the quoting through the whole text and keeps the cells of the first row.
  bool quoted = false;
  size_t quoteStart = 0;
  bool inHeader = true;
  size_t headerStart = 0;
  std::string cell;
  std::vector<std::string> header;
  // Commas and closing quotes pass true, so their empty cells count. A line end passes false, so a
  // blank line adds no cell, nor does a line end right after a closing quote.
  auto endCell = [&](bool keepEmpty) {
    if (inHeader && (keepEmpty || !cell.empty())) {
      header.push_back(cell);
    }
    cell.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (quoted) {
      if ((ch == '\\' || ch == '"') && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (ch == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
        cell += '\n';
        ++i;
      } else if (ch == '"') {
        quoted = false;
        endCell(true);
        // The quote already ended the cell; left to the loop, this comma would add an empty cell
        // between "a" and "b".
        if (i + 1 < text.size() && text[i + 1] == ',') ++i;
      } else {
        cell += ch;
      }
      continue;
    }
    if (ch == '\r' || ch == '\n') {
      endCell(false);
      // Blank lines before the header leave it empty, so the search for the first row goes on.
      if (!header.empty()) inHeader = false;
      continue;
    }
    if (inHeader && header.empty() && cell.empty()) headerStart = i;
    if (ch == ',') {
      endCell(true);
    } else if (ch == '"') {
      quoted = true;
      quoteStart = i;
    } else {
      cell += ch;
    }
  }
  if (quoted) problems.push_back("line " + formatInt(lineOf(text, quoteStart)) + ": a quoted cell never closes");
  else endCell(false);

  std::set<std::string> seen;
  std::string headerLine = formatInt(lineOf(text, headerStart));
  for (const std::string& h : header)
    if (!seen.insert(h).second)
      problems.push_back("line " + headerLine + ": the header names column \"" + h + "\" twice");
  return problems;
}

}  // namespace engine
