#pragma once
// Choosing a file from the user's folders. The browser is the model an in-game screen draws
// (quick places, the current folder's entries, enter, up, choose, cancel); the picker service
// hands the result to the requester's callback from update(), never from inside the call
// that produced it. Cancel gives "". A new request cancels the open one with "".
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct FileFilter {
  // Lower-case extensions with the dot; empty accepts every file.
  std::vector<std::string> extensions;

  // ".tumblemob", "image/*" (.png .jpg .jpeg), or a list joined by ',' or ';'
  // (".png;.jpg"). "", "*" and "*/*" accept everything.
  static FileFilter parse(std::string_view text);
  bool accepts(const std::filesystem::path& file) const;
};

struct BrowserEntry {
  std::string name;
  std::filesystem::path path;
  bool folder = false;
};

struct QuickPlace {
  std::string label;
  std::filesystem::path path;
};

// Home, Desktop, Documents, Downloads, Pictures (those that exist) and the data folder.
std::vector<QuickPlace> defaultQuickPlaces(const std::filesystem::path& home, const std::filesystem::path& dataFolder);

// Shortens a name to at most `maxChars` code points by cutting the middle, keeping the
// extension readable: "a_very_long_na...ap.tumblemob". Never splits a UTF-8 sequence.
std::string shortenName(std::string_view name, std::size_t maxChars);

class FileBrowser {
 public:
  FileBrowser(FileFilter filter, std::vector<QuickPlace> places);

  // Lists a folder: folders first, then accepted files, each in case-insensitive order,
  // hidden entries left out. An unreadable folder keeps the browser there with no entries
  // and a message.
  void open(const std::filesystem::path& folder);
  void refresh() { open(folder_); }
  bool enter(std::size_t index);  // a folder entry
  bool canGoUp() const;
  bool up();
  // The path of a file entry; nullopt for folders and bad indices.
  std::optional<std::filesystem::path> pathOf(std::size_t index) const;

  const std::filesystem::path& folder() const { return folder_; }
  const std::vector<BrowserEntry>& entries() const { return entries_; }
  const std::vector<QuickPlace>& places() const { return places_; }
  const FileFilter& filter() const { return filter_; }
  // Empty unless the folder could not be listed.
  const std::string& message() const { return message_; }

 private:
  FileFilter filter_;
  std::vector<QuickPlace> places_;
  std::filesystem::path folder_;
  std::vector<BrowserEntry> entries_;
  std::string message_;
};

using PickCallback = std::function<void(const std::string& path)>;

class FilePicker {
 public:
  virtual ~FilePicker() = default;

  // Opens the picker for one answer. An open request is cancelled first (its callback gets "").
  virtual void request(std::string_view filter, PickCallback done) = 0;
  virtual bool isOpen() const = 0;
  // Delivers answers that are due; call once a frame.
  virtual void update() = 0;

  // Reading the user's folders needs no permission here; the answer comes at once.
  virtual bool hasPermission() const { return true; }
  virtual void requestPermission(const std::function<void(bool)>& done) { done(true); }
};

// The picker the in-game screen drives.
class BrowserFilePicker : public FilePicker {
 public:
  BrowserFilePicker(std::filesystem::path startFolder, std::vector<QuickPlace> places);

  void request(std::string_view filter, PickCallback done) override;
  bool isOpen() const override { return browser_.has_value(); }
  void update() override;

  // The open request's browser, or null when closed.
  FileBrowser* browser() { return browser_ ? &*browser_ : nullptr; }
  // Picks a file entry of the browser; false (and still open) for a folder or a bad index.
  bool choose(std::size_t index);
  bool choosePath(const std::filesystem::path& file);
  void cancel();

 private:
  void finish(std::string path);

  std::filesystem::path startFolder_;
  std::vector<QuickPlace> places_;
  std::optional<FileBrowser> browser_;
  PickCallback pending_;
  std::vector<std::pair<PickCallback, std::string>> due_;
};

// Test stand-in: answers the open request at the next update() with the next scripted path
// ("" when none is left), unless held. Permission answers follow the script too.
class ScriptedFilePicker : public FilePicker {
 public:
  void request(std::string_view filter, PickCallback done) override;
  bool isOpen() const override { return static_cast<bool>(pending_); }
  void update() override;
  bool hasPermission() const override { return permission_; }
  void requestPermission(const std::function<void(bool)>& done) override { done(permission_); }

  void pushAnswer(std::string path) { answers_.push_back(std::move(path)); }
  void setPermission(bool granted) { permission_ = granted; }
  // Keeps a request open until answerNow() (a user who takes their time).
  void setHold(bool hold) { hold_ = hold; }
  void answerNow(std::string path);

  const std::vector<std::string>& requestedFilters() const { return filters_; }

 private:
  PickCallback pending_;
  std::vector<std::string> answers_;
  std::vector<std::string> filters_;
  std::vector<std::pair<PickCallback, std::string>> due_;
  bool permission_ = true;
  bool hold_ = false;
};

}  // namespace engine
