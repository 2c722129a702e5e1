/*
 * Sends each message through write(), which offers it to the tap, then to every live capture, then
 * to the console, with a level test before the first and the last step. All of them share one
 * State guarded by its mutex, and each Capture has a second mutex for its own lines. Only the
 * console step collapses repeats, so the tap and captures see every line that passes the debug
 * switch.
 */
#include "engine/core/log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

#include "engine/core/object.hpp"

namespace engine::log {
namespace {

struct State {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> console;
  bool debugOn = false;
  Level consoleLevel = Level::Info;
  std::vector<Capture*> captures;
  Tap tap = nullptr;
  // Collapse identical console lines repeated within a second.
  std::string lastText;
  Level lastLevel = Level::Info;
  int repeats = 0;
  std::chrono::steady_clock::time_point lastTime{};
};

State& state() {
  static State s;
  return s;
}

spdlog::level::level_enum toSpd(Level l) {
  switch (l) {
    case Level::Debug:
      return spdlog::level::debug;
    case Level::Info:
      return spdlog::level::info;
    case Level::Warn:
      return spdlog::level::warn;
    case Level::Error:
      return spdlog::level::err;
  }
  return spdlog::level::info;
}

// Creates the logger on first use. Nothing here locks, so the caller must hold the state mutex, as
// write() does.
spdlog::logger& console(State& s) {
  if (!s.console) {
    s.console = spdlog::stderr_color_mt("tumble");
    s.console->set_pattern("[%l] %v");
    // Lets everything through, since write() has already filtered by level.
    s.console->set_level(spdlog::level::trace);
  }
  return *s.console;
}

void flushRepeats(State& s) {
  if (s.repeats > 0) {
    console(s).log(toSpd(s.lastLevel), "(repeated {} times)", s.repeats);
    s.repeats = 0;
  }
}

}  // namespace

void write(Level level, std::string_view msg) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (level == Level::Debug && !s.debugOn) return;
  // Runs with the state mutex held, and that mutex is not recursive: a tap must not log or change
  // log settings.
  if (s.tap) s.tap(level, msg);
  for (Capture* c : s.captures) {
    // Lock order is state first, then capture. The readers of a Capture take only its own mutex,
    // so they can run while other threads log.
    std::lock_guard cl(c->mutex_);
    c->lines_.push_back({level, std::string(msg)});
  }
  if (level < s.consoleLevel) return;
  auto now = std::chrono::steady_clock::now();
  if (msg == s.lastText && level == s.lastLevel && now - s.lastTime < std::chrono::seconds(1)) {
    ++s.repeats;
    // Moving the time forward makes the window slide: a line repeated every 0.9 s stays collapsed
    // for as long as it keeps coming.
    s.lastTime = now;
    return;
  }
  // A pending count is printed just before the next line that breaks the run, so it follows the
  // text it refers to.
  flushRepeats(s);
  // The message is passed as an argument, not as the format, so braces in it print literally.
  console(s).log(toSpd(level), "{}", msg);
  s.lastText.assign(msg);
  s.lastLevel = level;
  s.lastTime = now;
}

void debug(std::string_view msg) { write(Level::Debug, msg); }
void info(std::string_view msg) { write(Level::Info, msg); }
void warn(std::string_view msg) { write(Level::Warn, msg); }
void error(std::string_view msg) { write(Level::Error, msg); }

static std::string withContext(std::string_view msg, const GameObject* context) {
  std::string s(msg);
  if (context) {
    s += " (";
    s += context->name();
    s += ")";
  }
  return s;
}

void info(std::string_view msg, const GameObject* c) { write(Level::Info, withContext(msg, c)); }
void warn(std::string_view msg, const GameObject* c) { write(Level::Warn, withContext(msg, c)); }
void error(std::string_view msg, const GameObject* c) { write(Level::Error, withContext(msg, c)); }

void setTap(Tap tap) {
  std::lock_guard lock(state().mutex);
  state().tap = tap;
}

const char* levelName(Level level) {
  switch (level) {
    case Level::Debug:
      return "debug";
    case Level::Info:
      return "info";
    case Level::Warn:
      return "warning";
    case Level::Error:
      return "error";
  }
  return "info";
}

void setDebugEnabled(bool on) {
  std::lock_guard lock(state().mutex);
  state().debugOn = on;
}

void setConsoleLevel(Level level) {
  std::lock_guard lock(state().mutex);
  state().consoleLevel = level;
}

Capture::Capture() {
  std::lock_guard lock(state().mutex);
  state().captures.push_back(this);
}

Capture::~Capture() {
  std::lock_guard lock(state().mutex);
  auto& v = state().captures;
  // Once this returns, write() can no longer reach the object, because it walks the list under the
  // same mutex.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

std::vector<Line> Capture::lines() const {
  std::lock_guard l(mutex_);
  return lines_;
}

std::vector<std::string> Capture::texts() const {
  std::lock_guard l(mutex_);
  std::vector<std::string> out;
  for (auto& line : lines_) out.push_back(line.text);
  return out;
}

bool Capture::contains(std::string_view text) const {
  std::lock_guard l(mutex_);
  for (auto& line : lines_)
    if (line.text == text) return true;
  return false;
}

void Capture::clear() {
  std::lock_guard l(mutex_);
  lines_.clear();
}

}  // namespace engine::log
