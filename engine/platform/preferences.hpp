#pragma once
// Persistent key-value store of ints, floats and strings, kept in one JSON file.
//
// A float goes through its 7-significant-digit text the moment it is set, so it reads back
// the same before and after a restart. A key holds one type; reading it as another type
// gives the caller's default. Changes mark the store dirty; flush() writes it atomically
// only when dirty, so the frame loop can call it every frame.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Preferences {
 public:
  static constexpr std::string_view kFileName = "prefs.json";
  // The highest number a broken file kept aside gets.
  static constexpr int kMaxSetAside = 999;

  // In-memory only until load(); `file` is where flushes go.
  explicit Preferences(std::filesystem::path file);

  // Replaces the contents with the file. A missing file is a first run: no keys. A file that
  // cannot be read or parsed is renamed to "<name>.bad" (or, when that is taken by an earlier
  // one, "<name>.bad.1", "<name>.bad.2", ...), one warning names it, and the store starts
  // empty. Returns false in that case. If even the rename fails, saves are refused so the
  // file is never overwritten.
  bool load();

  bool has(std::string_view key) const;
  int getInt(std::string_view key, int fallback = 0) const;
  float getFloat(std::string_view key, float fallback = 0.0f) const;
  std::string getString(std::string_view key, std::string_view fallback = {}) const;

  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);

  void remove(std::string_view key);
  void clear();

  std::vector<std::string> keys() const;
  std::size_t size() const { return values_.size(); }

  bool dirty() const { return dirty_; }
  // Writes when dirty. A failed write keeps the store dirty and warns once until a write
  // succeeds again; the old file stays as it was.
  bool flush();
  // Writes even when clean.
  bool save();

  const std::filesystem::path& file() const { return file_; }

  // The stored text of a float: "%.7g" rules, always with '.' as the decimal point.
  static std::string floatText(float value);

 private:
  struct FloatValue {
    float value;
    std::string text;
  };
  using Value = std::variant<int, FloatValue, std::string>;

  const Value* find(std::string_view key) const;
  void put(std::string_view key, Value v);
  std::string serialise() const;
  bool parse(std::string_view text, std::map<std::string, Value, std::less<>>& out) const;
  void setAside(std::string_view why);

  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
  bool warnedWrite_ = false;
  bool blocked_ = false;  // a broken file could not be moved aside
};

}  // namespace engine
