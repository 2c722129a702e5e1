/*
 * Keeps typed key-value settings in memory and stores them as one JSON file. load() fills the map
 * or moves an unusable file aside; the setters change the map and mark it dirty, and flush()
 * writes it only when it is dirty. If the unusable file cannot be moved, blocked_ stops every save
 * so that it is not overwritten. Floats are held as text together with the value parsed from that
 * text, so memory and file agree.
 */
#include "engine/platform/preferences.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"

namespace engine {
namespace {

using nlohmann::json;

// parse() accepts this version alone, so raising it without reading the old one sends existing
// files to setAside().
constexpr int kFormatVersion = 1;
// Far above any real store; a larger file is not ours.
constexpr std::uintmax_t kFileCap = 16u * 1024u * 1024u;

// The whole text must be one number: "1.5" passes, "1.5x" and "" do not. from_chars ignores the
// locale, so the decimal sign is a dot everywhere.
std::optional<float> parseStoredFloat(std::string_view s) {
  float v = 0.0f;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Out-of-range text still fails here; the store never writes such text itself.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {}

// Seven significant digits turn 0.1f into "0.1" rather than the longer digits of its double. They
// do not tell all floats apart: 16777216 gives "1.677722e+07", which reads back as 16777220.
std::string Preferences::floatText(float value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 7);
  return std::string(buf, res.ptr);
}

bool Preferences::load() {
  values_.clear();
  dirty_ = false;
  blocked_ = false;
  files::removeStaleTemps(file_);
  // A missing file is a normal first start: success with no keys.
  if (!files::exists(file_)) return true;

  std::string error;
  auto text = files::readText(file_, kFileCap, &error);
  if (!text) {
    setAside(error);
    return false;
  }
  // Parsing goes into a separate map, so a file that fails halfway leaves no keys behind.
  std::map<std::string, Value, std::less<>> parsed;
  if (!parse(*text, parsed)) {
    setAside("not a valid preferences file");
    return false;
  }
  values_ = std::move(parsed);
  return true;
}

// Never replaces an earlier broken file: the first free of "<name>.bad", "<name>.bad.1", ...
void Preferences::setAside(std::string_view why) {
  std::filesystem::path bad;
  int err = EEXIST;
  // EEXIST alone moves on to the next name; success or another error ends the loop. If every name
  // is taken, err is still EEXIST afterwards and saving is blocked.
  for (int n = 0; n <= kMaxSetAside && err == EEXIST; ++n) {
    bad = file_;
    bad += n == 0 ? std::string(".bad") : ".bad." + std::to_string(n);
    err = ::renameat2(AT_FDCWD, file_.c_str(), AT_FDCWD, bad.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (err == EINVAL || err == ENOSYS) {
      // A file system without no-replace renames: look first, then rename.
      std::error_code ec;
      if (std::filesystem::exists(std::filesystem::symlink_status(bad, ec))) {
        err = EEXIST;
        continue;
      }
      err = ::rename(file_.c_str(), bad.c_str()) == 0 ? 0 : errno;
    }
  }
  std::string msg = "preferences: " + file_.string() + ": " + std::string(why);
  if (err) {
    msg += "; could not keep it aside as " + bad.string() + " (" + std::generic_category().message(err) + ")";
    msg += ", so it will not be saved over";
    blocked_ = true;
  } else {
    msg += "; kept aside as " + bad.string();
  }
  msg += "; starting with no keys";
  log::warn(msg);
}

bool Preferences::parse(std::string_view text, std::map<std::string, Value, std::less<>>& out) const {
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  // Exceptions are switched off in the parse call, so broken JSON arrives as a discarded value.
  // The accepted shape is {"version": 1, "values": {"volume": {"float": "0.5"}}}, and a single bad
  // entry rejects the whole file.
  if (doc.is_discarded() || !doc.is_object()) return false;
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_integer() || version->get<long long>() != kFormatVersion)
    return false;
  auto values = doc.find("values");
  if (values == doc.end() || !values->is_object()) return false;
  for (auto it = values->begin(); it != values->end(); ++it) {
    const json& entry = it.value();
    if (!entry.is_object() || entry.size() != 1) return false;
    const auto first = entry.begin();
    const std::string& type = first.key();
    const json& v = first.value();
    if (type == "int") {
      if (!v.is_number_integer()) return false;
      // The library keeps non-negative numbers as unsigned. They are compared as such because
      // 18446744073709551615 read as long long would turn into -1 and pass the range test.
      if (v.is_number_unsigned()) {
        if (v.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
          return false;
      } else {
        long long n = v.get<long long>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
      }
      out.emplace(it.key(), Value(static_cast<int>(v.get<long long>())));
    } else if (type == "float") {
      if (!v.is_string()) return false;
      const std::string& s = v.get_ref<const std::string&>();
      auto f = parseStoredFloat(s);
      if (!f) return false;
      // The text is kept as read, so saving writes the same digits back.
      out.emplace(it.key(), Value(FloatValue{*f, s}));
    } else if (type == "string") {
      if (!v.is_string()) return false;
      out.emplace(it.key(), Value(v.get<std::string>()));
    } else {
      return false;
    }
  }
  return true;
}

std::string Preferences::serialise() const {
  json values = json::object();
  for (const auto& [key, v] : values_) {
    if (const int* i = std::get_if<int>(&v)) values[key] = json{{"int", *i}};
    else if (const FloatValue* f = std::get_if<FloatValue>(&v)) values[key] = json{{"float", f->text}};
    else values[key] = json{{"string", std::get<std::string>(v)}};
  }
  json doc = {{"version", kFormatVersion}, {"values", std::move(values)}};
  // Bad UTF-8 from player text must never make a save fail.
  return doc.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

const Preferences::Value* Preferences::find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

// Marks the store dirty even for an equal value; the setters filter those out first.
void Preferences::put(std::string_view key, Value v) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(v));
  } else {
    it->second = std::move(v);
  }
  dirty_ = true;
}

bool Preferences::has(std::string_view key) const { return find(key) != nullptr; }

// The typed getters do not convert: a key that holds another type gives the fallback, just like a
// missing key.
int Preferences::getInt(std::string_view key, int fallback) const {
  const Value* v = find(key);
  if (const int* i = v ? std::get_if<int>(v) : nullptr) return *i;
  return fallback;
}

float Preferences::getFloat(std::string_view key, float fallback) const {
  const Value* v = find(key);
  if (const FloatValue* f = v ? std::get_if<FloatValue>(v) : nullptr) return f->value;
  return fallback;
}

std::string Preferences::getString(std::string_view key, std::string_view fallback) const {
  const Value* v = find(key);
  if (const std::string* s = v ? std::get_if<std::string>(v) : nullptr) return *s;
  return std::string(fallback);
}

// Setting the same value again leaves the store clean, so code that does so each frame causes no
// writes. A key of another type is replaced.
void Preferences::setInt(std::string_view key, int value) {
  const Value* v = find(key);
  if (const int* i = v ? std::get_if<int>(v) : nullptr; i && *i == value) return;
  put(key, Value(value));
}

void Preferences::setFloat(std::string_view key, float value) {
  std::string text = floatText(value);
  const Value* v = find(key);
  // Texts are compared, not values, so a float that rounds to the stored seven digits counts as
  // unchanged.
  if (const FloatValue* f = v ? std::get_if<FloatValue>(v) : nullptr; f && f->text == text) return;
  // Out-of-range text cannot come from a float, so the parse always succeeds.
  float stored = parseStoredFloat(text).value_or(value);
  put(key, Value(FloatValue{stored, std::move(text)}));
}

void Preferences::setString(std::string_view key, std::string_view value) {
  const Value* v = find(key);
  if (const std::string* s = v ? std::get_if<std::string>(v) : nullptr; s && *s == value) return;
  put(key, Value(std::string(value)));
}

void Preferences::remove(std::string_view key) {
  auto it = values_.find(key);
  // Removing an absent key changes nothing, so it triggers no write.
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void Preferences::clear() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

std::vector<std::string> Preferences::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& [k, v] : values_) out.push_back(k);
  return out;
}

// Cheap enough to call every frame: a clean store returns true without touching the disk.
bool Preferences::flush() {
  if (!dirty_) return true;
  return save();
}

bool Preferences::save() {
  // The unreadable file is still in place: overwriting it would lose it.
  if (blocked_) return false;
  std::string error;
  if (!files::writeText(file_, serialise(), &error)) {
    // Only the first failure in a row is logged, since each later flush() tries again. The store
    // stays dirty for that retry, and the next success is logged once.
    if (!warnedWrite_) log::warn("preferences: " + error + "; will retry");
    warnedWrite_ = true;
    dirty_ = true;
    return false;
  }
  if (warnedWrite_) log::info("preferences: saved " + file_.string() + " again");
  warnedWrite_ = false;
  dirty_ = false;
  return true;
}

}  // namespace engine
