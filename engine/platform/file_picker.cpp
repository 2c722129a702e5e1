/*
 * Lets the user pick a file through a folder browser, or lets prepared answers take the user's
 * place. request() parses the type filter and opens a browser, which is moved with enter() and
 * up() until choose(), choosePath() or cancel() ends it. Results are queued in due_ together with
 * their callback, and nothing reaches the caller until update() runs. An empty path means that
 * nothing was picked.
 */
#include "engine/platform/file_picker.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/text.hpp"
#include "engine/platform/files.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// Case decides only between names that are otherwise equal, so Map and map keep a fixed order
// however the system lists them.
bool nameLess(const BrowserEntry& a, const BrowserEntry& b) {
  int c = compareIgnoreCase(a.name, b.name);
  return c != 0 ? c < 0 : a.name < b.name;
}

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character.
std::vector<std::size_t> codePointStarts(std::string_view s) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  return starts;
}

}  // namespace

FileFilter FileFilter::parse(std::string_view text) {
  FileFilter f;
  auto add = [&f](std::string ext) {
    if (std::find(f.extensions.begin(), f.extensions.end(), ext) == f.extensions.end())
      f.extensions.push_back(std::move(ext));
  };
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && text[j] != ',' && text[j] != ';') ++j;
    std::string item = toLower(trim(text.substr(i, j - i)));
    i = j + 1;
    // One such item lifts the filter whatever else is listed, since an empty extension list
    // accepts every file. "png,,jpg" contains an empty item and does this. The trailing comma in
    // "png," doesn't, as the loop ends there.
    if (item.empty() || item == "*" || item == "*/*" || item == "*.*") return FileFilter{};
    if (item == "image/*") {
      add(".png");
      add(".jpg");
      add(".jpeg");
    } else if (item == "image/png") {
      add(".png");
    } else if (item == "image/jpeg") {
      add(".jpg");
      add(".jpeg");
    } else if (item.find('/') != std::string::npos) {
      log::warn("file picker: unknown type filter \"" + item + "\"; showing every file");
      return FileFilter{};
    } else {
      // "*.PNG", "png" and ".png" all become ".png". A lone "*" has returned above, so the item
      // isn't empty when front() is called.
      if (item.starts_with("*")) item.erase(0, 1);
      if (item.front() != '.') item.insert(item.begin(), '.');
      if (std::any_of(item.begin(), item.end(), isSpace) || item == ".") continue;
      add(std::move(item));
    }
  }
  return f;
}

bool FileFilter::accepts(const fs::path& file) const {
  return extensions.empty() || files::hasExtension(file, extensions);
}

std::vector<QuickPlace> defaultQuickPlaces(const fs::path& home, const fs::path& dataFolder) {
  std::vector<QuickPlace> out;
  if (!home.empty() && files::isFolder(home)) {
    // Order matters: a BrowserFilePicker given this list opens its first entry when its own start
    // folder is missing.
    out.push_back({"Home", home});
    for (const char* name : {"Desktop", "Documents", "Downloads", "Pictures"}) {
      fs::path p = home / name;
      if (files::isFolder(p)) out.push_back({name, p});
    }
  }
  if (!dataFolder.empty()) out.push_back({"Game data", dataFolder});
  return out;
}

std::string shortenName(std::string_view name, std::size_t maxChars) {
  const std::vector<std::size_t> starts = codePointStarts(name);
  const std::size_t count = starts.size();
  if (count <= maxChars) return std::string(name);
  auto bytesFrom = [&](std::size_t cp) { return cp < count ? starts[cp] : name.size(); };
  // There is no room for a character beside the dots, so the name is simply cut.
  if (maxChars <= 3) return std::string(name.substr(0, bytesFrom(maxChars)));

  const std::size_t budget = maxChars - 3;
  std::size_t extChars = 0;
  if (auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0)
    extChars = static_cast<std::size_t>(
        std::count_if(starts.begin(), starts.end(), [dot](std::size_t s) { return s >= dot; }));
  // Keep the extension and a little of the stem before it; without one, the last third.
  const std::size_t headMin = std::min<std::size_t>(3, budget);
  // "holiday-picture.png" cut to 16 leaves a budget of 13. The extension has 4 characters, so the
  // tail takes 6 and the head 7, giving "holiday...re.png". When space is short the tail shrinks
  // first, so that the head keeps up to 3.
  const std::size_t tail = extChars > 0 ? std::min(extChars + 2, budget - headMin) : budget / 3;
  const std::size_t head = budget - tail;
  std::string out(name.substr(0, bytesFrom(head)));
  out += "...";
  out += name.substr(bytesFrom(count - tail));
  return out;
}

FileBrowser::FileBrowser(FileFilter filter, std::vector<QuickPlace> places)
    : filter_(std::move(filter)), places_(std::move(places)) {}

void FileBrowser::open(const fs::path& folder) {
  // Set before the folder is read, so on failure the browser still stands there, with no entries
  // and the reason in message_.
  folder_ = folder.lexically_normal();
  entries_.clear();
  message_.clear();

  std::error_code ec;
  fs::directory_iterator it(folder_, ec);
  if (ec) {
    message_ = "This folder cannot be opened: " + ec.message();
    return;
  }
  std::vector<BrowserEntry> folders;
  std::vector<BrowserEntry> found;
  for (auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
    if (ec) {
      message_ = "This folder cannot be read completely: " + ec.message();
      break;
    }
    std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code sec;
    // status follows links, so a link to a folder is listed as a folder. The separate sec keeps a
    // failed lookup of one entry, which is just left out, apart from the loop's own error.
    const auto status = fs::status(it->path(), sec);
    if (sec) continue;
    if (fs::is_directory(status)) {
      folders.push_back({std::move(name), it->path(), true});
    } else if (fs::is_regular_file(status) && filter_.accepts(it->path())) {
      found.push_back({std::move(name), it->path(), false});
    }
  }
  std::sort(folders.begin(), folders.end(), nameLess);
  std::sort(found.begin(), found.end(), nameLess);
  entries_ = std::move(folders);
  entries_.insert(entries_.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

bool FileBrowser::enter(std::size_t index) {
  if (index >= entries_.size() || !entries_[index].folder) return false;
  // This must be a copy: open() clears entries_, and a reference into it would dangle.
  fs::path next = entries_[index].path;
  open(next);
  return true;
}

bool FileBrowser::canGoUp() const { return folder_.has_relative_path() && folder_.parent_path() != folder_; }

bool FileBrowser::up() {
  if (!canGoUp()) return false;
  fs::path parent = folder_.parent_path();
  open(parent);
  return true;
}

std::optional<fs::path> FileBrowser::pathOf(std::size_t index) const {
  if (index >= entries_.size() || entries_[index].folder) return std::nullopt;
  return entries_[index].path;
}

BrowserFilePicker::BrowserFilePicker(fs::path startFolder, std::vector<QuickPlace> places)
    : startFolder_(std::move(startFolder)), places_(std::move(places)) {}

void BrowserFilePicker::request(std::string_view filter, PickCallback done) {
  // A request that is still open gets an empty path before its callback is replaced.
  if (browser_) finish("");
  pending_ = std::move(done);
  browser_.emplace(FileFilter::parse(filter), places_);
  fs::path start = startFolder_;
  if (!files::isFolder(start)) start = places_.empty() ? fs::path("/") : places_.front().path;
  browser_->open(start);
}

bool BrowserFilePicker::choose(std::size_t index) {
  if (!browser_) return false;
  auto path = browser_->pathOf(index);
  if (!path) return false;
  finish(path->string());
  return true;
}

// Takes a path that needn't be in the list, so it repeats the tests for being a file and passing
// the filter.
bool BrowserFilePicker::choosePath(const fs::path& file) {
  if (!browser_ || !files::isFile(file) || !browser_->filter().accepts(file)) return false;
  finish(file.string());
  return true;
}

void BrowserFilePicker::cancel() {
  if (browser_) finish("");
}

void BrowserFilePicker::finish(std::string path) {
  due_.emplace_back(std::move(pending_), std::move(path));
  // A moved-from std::function has unspecified content, so it is cleared explicitly.
  pending_ = nullptr;
  // The next request starts where the user left off.
  if (browser_ && files::isFolder(browser_->folder())) startFolder_ = browser_->folder();
  browser_.reset();
}

void BrowserFilePicker::update() {
  // The queue is moved into a local first, because a callback may call request(), which can add to
  // due_ and would invalidate the loop. Whatever it adds waits for the next update().
  auto due = std::exchange(due_, {});
  for (auto& [cb, path] : due)
    if (cb) cb(path);
}

void ScriptedFilePicker::request(std::string_view filter, PickCallback done) {
  if (pending_) due_.emplace_back(std::exchange(pending_, nullptr), "");
  filters_.emplace_back(filter);
  // pending_ also marks that a request is open, so a null callback is replaced by one that does
  // nothing. Such a request still uses up an answer.
  pending_ = done ? std::move(done) : PickCallback([](const std::string&) {});
}

// The answer is queued for update() like the others, but hold_ doesn't delay it. Without an open
// request it is dropped.
void ScriptedFilePicker::answerNow(std::string path) {
  if (pending_) due_.emplace_back(std::exchange(pending_, nullptr), std::move(path));
}

void ScriptedFilePicker::update() {
  if (pending_ && !hold_) {
    // When the prepared answers have run out the path stays empty, which has the same effect as a
    // cancel.
    std::string answer;
    if (!answers_.empty()) {
      answer = std::move(answers_.front());
      answers_.erase(answers_.begin());
    }
    due_.emplace_back(std::exchange(pending_, nullptr), std::move(answer));
  }
  auto due = std::exchange(due_, {});
  for (auto& [cb, path] : due)
    if (cb) cb(path);
}

}  // namespace engine
