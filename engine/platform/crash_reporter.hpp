#pragma once
// Crash reports. While enabled, SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL and uncaught
// exceptions write "<data folder>/crashes/crash-<UTC time>.txt" holding the cause, a
// backtrace, the build id and the last lines of the log, then the signal is raised again with
// its default action. The signal path only formats into fixed buffers prepared by enable()
// and calls write(2)-level functions. Process-wide: there is one reporter.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::crash {

inline constexpr int kRecentLines = 50;

// Creates the report folder, installs the handlers and hooks the log. `version` goes into
// every report. Enabling again moves the reports to the new folder.
bool enable(const std::filesystem::path& dataFolder, std::string_view version = {});
// Puts back the handlers that were there before.
void disable();
bool enabled();

// Adds a line to the ring of recent log lines (long lines are cut). The engine log feeds it
// while enabled.
void noteLine(std::string_view line);
std::vector<std::string> recentLines();
void clearRecentLines();

// The build id of the running program (hex of its GNU build-id note), or "unknown".
std::string buildId();
std::filesystem::path reportFolder(const std::filesystem::path& dataFolder);

}  // namespace engine::crash
