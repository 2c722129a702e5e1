#pragma once
// Engine log: spdlog underneath, three game levels plus debug (off by default).
// The message text is the whole record. A capture sink keeps every line for tests.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;

namespace log {

enum class Level { Debug, Info, Warn, Error };

void debug(std::string_view msg);
void info(std::string_view msg);
void warn(std::string_view msg);
void error(std::string_view msg);
// With a context object: its name is appended as " (name)".
void info(std::string_view msg, const GameObject* context);
void warn(std::string_view msg, const GameObject* context);
void error(std::string_view msg, const GameObject* context);

void write(Level level, std::string_view msg);
// Sees every written line (debug included when on), e.g. the crash reporter's ring of
// recent lines. One tap; null removes it.
using Tap = void (*)(Level level, std::string_view msg);
void setTap(Tap tap);
const char* levelName(Level level);
void setDebugEnabled(bool on);
// Console output on or off (tests turn it down to warnings).
void setConsoleLevel(Level level);

struct Line {
  Level level;
  std::string text;
};

// Records every line exactly, never collapsed. RAII: installs on construction.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::vector<Line> lines() const;
  std::vector<std::string> texts() const;
  bool contains(std::string_view text) const;
  void clear();

 private:
  friend void write(Level, std::string_view);
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace log
}  // namespace engine
