/*
 * Writes a text report when the process dies from a fatal signal or an uncaught exception.
 * enable() prepares everything beforehand: it copies the folder and a header into static buffers,
 * warms up backtrace, installs the handlers and taps the log, whose lines then fill a ring. At a
 * crash, onSignal or onTerminate builds the cause and calls writeReport, which reads those buffers
 * and the ring. g_inHandler lets one report through, and both paths then end the process.
 * disable() removes the hooks but leaves the ring and buffers as they are.
 */
#include "engine/platform/crash_reporter.hpp"

#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"

namespace engine::crash {
namespace {

// Everything the signal path touches is static and prepared in advance.
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr std::size_t kLineBytes = 240;
constexpr std::size_t kPathBytes = 4096;
constexpr std::size_t kHeaderBytes = 1024;
constexpr std::size_t kAltStackBytes = 64 * 1024;

// Once full, a new line overwrites the oldest. The text isn't NUL-terminated, so it must be read
// together with its length. The oldest line sits count slots behind head.
struct Ring {
  char text[kRecentLines][kLineBytes];
  std::size_t length[kRecentLines];
  volatile sig_atomic_t head = 0;  // next slot to write
  volatile sig_atomic_t count = 0;
};

Ring g_ring;
char g_folder[kPathBytes];  // ".../crashes", no trailing '/'
std::size_t g_folderLen = 0;
char g_header[kHeaderBytes];  // build id and version lines
std::size_t g_headerLen = 0;
// Saved when enable() turns the reporter on and put back by disable(), index for index with
// kSignals.
struct sigaction g_previous[kSignalCount];
stack_t g_previousStack;
// The signal handlers run on this stack, because after a stack overflow the normal one has no room
// left. The path and text buffers in writeReport alone take over 6 KiB, so allow for them when
// changing the size.
alignas(16) char g_altStack[kAltStackBytes];
std::terminate_handler g_previousTerminate = nullptr;
volatile sig_atomic_t g_enabled = 0;
volatile sig_atomic_t g_inHandler = 0;

// --- Fixed-buffer formatting, safe inside a signal handler --------------------------------

struct Buf {
  char* data;
  std::size_t cap;
  std::size_t len = 0;

  void put(const char* s, std::size_t n) {
    // Stops one byte short of cap and drops the rest, which leaves room for callers that set
    // data[len] to NUL.
    for (std::size_t i = 0; i < n && len + 1 < cap; ++i) data[len++] = s[i];
  }
  void put(const char* s) { put(s, std::strlen(s)); }
  // Digits are produced last first, padded with zeros and copied out in reverse, so 7 with
  // minDigits 2 gives "07". The do loop makes 0 print as a digit.
  void putUInt(unsigned long long v, int minDigits = 1) {
    char tmp[24];
    int n = 0;
    do {
      tmp[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0 && n < 24);
    while (n < minDigits && n < 24) tmp[n++] = '0';
    while (n > 0) put(&tmp[--n], 1);
  }
  void putHex(unsigned long long v) {
    put("0x");
    char tmp[16];
    int n = 0;
    do {
      tmp[n++] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v != 0);
    while (n > 0) put(&tmp[--n], 1);
  }
};

// write may take only part of the data or be interrupted by a signal, hence the loop. On another
// error the rest is dropped.
void writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGABRT:
      return "SIGABRT";
    case SIGFPE:
      return "SIGFPE";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    default:
      return "signal";
  }
}

struct Civil {
  long long year;
  unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a calendar date (proleptic Gregorian), integer arithmetic only.
Civil civilFromUnix(long long t) {
  // Rounds down for times before 1970 too, so the seconds left over stay within 0 to 86399: t = -1
  // gives day -1 and 23:59:59.
  long long days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  long long secs = t - days * 86400;
  // From here years start on 1 March, which puts the leap day at the end of a year. For t = 0,
  // days is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10. That gives day 1, month 1 and
  // year 369 + 1600 + 1 = 1970.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  Civil c{};
  c.day = doy - (153 * mp + 2) / 5 + 1;
  c.month = mp < 10 ? mp + 3 : mp - 9;
  c.year = static_cast<long long>(yoe) + era * 400 + (c.month <= 2 ? 1 : 0);
  c.hour = static_cast<unsigned>(secs / 3600);
  c.minute = static_cast<unsigned>(secs / 60 % 60);
  c.second = static_cast<unsigned>(secs % 60);
  return c;
}

// O_EXCL makes open fail on an existing name, so an earlier report isn't overwritten. Further
// reports in the same second get -1 to -99 before the extension. An error other than EEXIST ends
// the search at once with a negative result.
int openReportFile(const Civil& c, char* path, std::size_t cap) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    Buf b{path, cap};
    b.put(g_folder, g_folderLen);
    b.put("/crash-");
    b.putUInt(static_cast<unsigned long long>(c.year), 4);
    b.putUInt(c.month, 2);
    b.putUInt(c.day, 2);
    b.put("-");
    b.putUInt(c.hour, 2);
    b.putUInt(c.minute, 2);
    b.putUInt(c.second, 2);
    if (attempt > 0) {
      b.put("-");
      b.putUInt(static_cast<unsigned long long>(attempt));
    }
    b.put(".txt");
    path[b.len] = '\0';
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Shared by the signal path and the terminate path; async-signal-safe throughout.
void writeReport(const char* cause, const char* detail, const siginfo_t* info) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const Civil c = civilFromUnix(static_cast<long long>(now.tv_sec));

  char path[kPathBytes + 64];
  int fd = openReportFile(c, path, sizeof path);

  char text[2048];
  Buf b{text, sizeof text};
  b.put("Tumble crash report\ncause: ");
  b.put(cause);
  if (detail && *detail) {
    b.put(" ");
    b.put(detail);
  }
  b.put("\n");
  // For these signals si_addr holds an address tied to the fault, which SIGABRT doesn't have. info
  // is null when the call comes from onTerminate.
  if (info &&
      (info->si_signo == SIGSEGV || info->si_signo == SIGBUS || info->si_signo == SIGFPE || info->si_signo == SIGILL)) {
    b.put("address: ");
    b.putHex(reinterpret_cast<unsigned long long>(info->si_addr));
    b.put("\n");
  }
  b.put("time: ");
  b.putUInt(static_cast<unsigned long long>(c.year), 4);
  b.put("-");
  b.putUInt(c.month, 2);
  b.put("-");
  b.putUInt(c.day, 2);
  b.put(" ");
  b.putUInt(c.hour, 2);
  b.put(":");
  b.putUInt(c.minute, 2);
  b.put(":");
  b.putUInt(c.second, 2);
  b.put(" UTC\npid: ");
  b.putUInt(static_cast<unsigned long long>(::getpid()));
  b.put("\n");

  // If no file could be opened, the whole report goes to stderr instead.
  const int out = fd >= 0 ? fd : STDERR_FILENO;
  writeAll(out, text, b.len);
  writeAll(out, g_header, g_headerLen);

  // The byte counts of the literals here and below are written by hand and must be changed along
  // with the text.
  writeAll(out, "\nbacktrace:\n", 12);
  // backtrace_symbols_fd writes straight to the descriptor, whereas backtrace_symbols would call
  // malloc, which may be what crashed.
  void* frames[64];
  int n = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, n, out);

  writeAll(out, "\nrecent log lines (oldest first):\n", 34);
  const int count = g_ring.count;
  const int head = g_ring.head;
  for (int i = 0; i < count; ++i) {
    // Adding kRecentLines keeps the left side of % from going negative. With head 3 and 50 lines
    // the first slot is 3; with head 3 and 3 lines it is 0.
    int slot = (head - count + i + kRecentLines) % kRecentLines;
    std::size_t len = std::min(g_ring.length[slot], kLineBytes);
    writeAll(out, g_ring.text[slot], len);
    writeAll(out, "\n", 1);
  }
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
    Buf m{text, sizeof text};
    m.put("crash report written to ");
    m.put(path);
    m.put("\n");
    writeAll(STDERR_FILENO, text, m.len);
  }
}

void resetToDefault(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
}

// After the report the signal is raised again with its default action, so a parent process sees
// the real cause of death. If g_inHandler is already set, for example because the report code
// itself crashed, the report is skipped and the process just ends.
void onSignal(int sig, siginfo_t* info, void*) {
  if (!g_inHandler) {
    g_inHandler = 1;
    char number[16];
    Buf b{number, sizeof number};
    b.put("(");
    b.putUInt(static_cast<unsigned long long>(sig));
    b.put(")");
    number[b.len] = '\0';
    char cause[32];
    Buf cb{cause, sizeof cause};
    cb.put("signal ");
    cb.put(signalName(sig));
    cause[cb.len] = '\0';
    writeReport(cause, number, info);
  }
  resetToDefault(sig);
  // A signal is blocked while its handler runs, so without the unblocking the raise would stay
  // pending until the handler returned. _exit is the fallback if the process is still alive after
  // that.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

[[noreturn]] void onTerminate() {
  if (!g_inHandler) {
    g_inHandler = 1;
    char what[512] = "(no exception)";
    // current_exception is null when terminate was called with no exception being handled, and
    // then the initial text stays. Rethrowing is the way to get from an exception_ptr to what().
    if (std::exception_ptr e = std::current_exception()) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        // strncpy adds no terminator when the message fills the space, so the last byte is set by
        // hand.
        std::strncpy(what, ex.what(), sizeof what - 1);
        what[sizeof what - 1] = '\0';
      } catch (...) {
        std::strcpy(what, "(not a std::exception)");
      }
    }
    writeReport("uncaught exception:", what, nullptr);
  }
  // The abort below must not write a second report.
  resetToDefault(SIGABRT);
  std::abort();
}

// Every log line goes into the ring of recent lines.
void tapLine(engine::log::Level level, std::string_view msg) {
  std::string line;
  line.reserve(msg.size() + 12);
  line += '[';
  line += engine::log::levelName(level);
  line += "] ";
  line.append(msg.data(), msg.size());
  noteLine(line);
}

void attachToLog() { engine::log::setTap(&tapLine); }

void detachFromLog() { engine::log::setTap(nullptr); }

// dl_iterate_phdr stops at the first non-zero result. Both exits return 1, so the shared libraries
// after the program aren't searched.
int findBuildId(dl_phdr_info* info, std::size_t, void* out) {
  // The first object is the program itself.
  auto* result = static_cast<std::string*>(out);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE) continue;
    const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
    const char* end = p + ph.p_memsz;
    while (p + sizeof(ElfW(Nhdr)) <= end) {
      const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
      const char* name = p + sizeof(ElfW(Nhdr));
      // Name and description are each padded to a multiple of 4 bytes: a length of 5 takes 8, and
      // 20 stays 20. next is compared with the segment's end before either of them is read.
      const char* desc = name + ((note->n_namesz + 3) & ~3u);
      const char* next = desc + ((note->n_descsz + 3) & ~3u);
      if (next > end) break;
      // The name length of 4 includes the NUL after GNU. Each byte of the description becomes two
      // hex digits, so a 20-byte id gives 40 characters.
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
        static const char* hex = "0123456789abcdef";
        for (unsigned k = 0; k < note->n_descsz; ++k) {
          const auto byte = static_cast<unsigned char>(desc[k]);
          *result += hex[byte >> 4];
          *result += hex[byte & 15];
        }
        return 1;
      }
      p = next;
    }
  }
  return 1;
}

}  // namespace

std::string buildId() {
  std::string id;
  ::dl_iterate_phdr(findBuildId, &id);
  return id.empty() ? "unknown" : id;
}

std::filesystem::path reportFolder(const std::filesystem::path& dataFolder) { return dataFolder / "crashes"; }

void noteLine(std::string_view line) {
  const int slot = g_ring.head;
  std::size_t n = std::min(line.size(), kLineBytes);
  for (std::size_t i = 0; i < n; ++i) {
    char c = line[i];
    // Line breaks turn into spaces so that one entry stays one line in the report.
    g_ring.text[slot][i] = (c == '\n' || c == '\r') ? ' ' : c;
  }
  g_ring.length[slot] = n;
  g_ring.head = (slot + 1) % kRecentLines;
  if (g_ring.count < kRecentLines) g_ring.count = g_ring.count + 1;
}

std::vector<std::string> recentLines() {
  std::vector<std::string> out;
  const int count = g_ring.count;
  for (int i = 0; i < count; ++i) {
    int slot = (g_ring.head - count + i + kRecentLines) % kRecentLines;
    out.emplace_back(g_ring.text[slot], g_ring.length[slot]);
  }
  return out;
}

// The old text stays in the slots, but with count at 0 nothing reads it.
void clearRecentLines() {
  g_ring.count = 0;
  g_ring.head = 0;
}

bool enable(const std::filesystem::path& dataFolder, std::string_view version) {
  const std::filesystem::path folder = reportFolder(dataFolder);
  std::string error;
  if (!files::createFolders(folder, &error)) {
    log::warn("crash reports: " + error + "; reports stay off");
    return false;
  }
  const std::string folderText = folder.string();
  // The 64 bytes are room for the file name. The slash, prefix, time stamp, two-digit suffix and
  // extension take 29 for a four-digit year.
  if (folderText.size() + 64 >= kPathBytes) {
    log::warn("crash reports: folder path too long: " + folderText);
    return false;
  }
  std::memcpy(g_folder, folderText.data(), folderText.size());
  g_folderLen = folderText.size();

  std::string header = "build id: " + buildId() + "\n";
  if (!version.empty()) header += "version: " + std::string(version) + "\n";
  g_headerLen = std::min(header.size(), kHeaderBytes);
  std::memcpy(g_header, header.data(), g_headerLen);

  // backtrace() loads its unwinder on first use; do that now, not inside a crash.
  void* warm[4];
  ::backtrace(warm, 4);

  // Skipped when already on. Installing twice would save onSignal as its own previous handler, and
  // disable() would then put that back. The folder and header above are replaced either way.
  if (!g_enabled) {
    // sigaltstack applies to the calling thread, so this stack serves the thread that runs
    // enable().
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, &g_previousStack);

    for (int i = 0; i < kSignalCount; ++i) {
      struct sigaction sa {};
      sa.sa_sigaction = onSignal;
      sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
      sigemptyset(&sa.sa_mask);
      ::sigaction(kSignals[i], &sa, &g_previous[i]);
    }
    g_previousTerminate = std::set_terminate(onTerminate);
    g_inHandler = 0;
    g_enabled = 1;
  }
  attachToLog();
  log::info("crash reports go to " + folderText);
  return true;
}

// Does nothing when off, because the saved handlers would then be unset or out of date. The signal
// handlers are put back before the alternate stack is given up, since onSignal runs on it.
void disable() {
  if (!g_enabled) return;
  detachFromLog();
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  std::set_terminate(g_previousTerminate);
  ::sigaltstack(&g_previousStack, nullptr);
  g_enabled = 0;
}

bool enabled() { return g_enabled != 0; }

}  // namespace engine::crash
