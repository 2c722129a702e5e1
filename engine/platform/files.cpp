/*
 * Reads, replaces, lists and checks files on top of POSIX calls and std::filesystem. Both write
 * functions go through replaceAtomically, which creates missing folders, fills and syncs a
 * temporary beside the target, renames it over the target and then syncs the folder. Both read
 * functions go through readWhole, which examines what it opened before reading and enforces the
 * byte cap as it goes. The temporaries share the name prefix from tempPrefix, and removeStaleTemps
 * finds leftovers by it. Functions that take an error string fill it only when they fail.
 */
#include "engine/platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine::files {
namespace {

namespace fs = std::filesystem;

// The function-local static is the one object that setBeforeRenameHook and replaceAtomically
// share. Nothing locks it, so set the hook while no other thread is writing files.
testing::BeforeRename& beforeRenameHook() {
  static testing::BeforeRename hook;
  return hook;
}

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string errnoText(int err) { return std::generic_category().message(err); }

std::string describe(std::string_view what, const Path& path, std::string_view why) {
  std::string s(what);
  s += ' ';
  s += path.string();
  s += ": ";
  s += why;
  return s;
}

// "map.json" gives ".map.json.tmp-". The leading dot keeps temporaries out of list() unless hidden
// entries are asked for, and removeStaleTemps matches this same text.
std::string tempPrefix(const Path& file) {
  std::string s(1, '.');
  s += file.filename().string();
  s += ".tmp-";
  return s;
}

Path tempPathFor(const Path& file) {
  // Unique per process and call, so two writers never share a temporary.
  static std::atomic<unsigned> counter{0};
  std::string name = tempPrefix(file);
  name += std::to_string(static_cast<long>(::getpid()));
  name += '-';
  name += std::to_string(++counter);
  // The temporary must sit in the target's own folder, because rename() cannot move a file across
  // file systems.
  return file.parent_path() / name;
}

// write() may take fewer bytes than asked, so the loop advances by the count taken until nothing
// is left. A call interrupted by a signal (EINTR) is repeated. On failure errno is left for the
// caller to read.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The new name is part of the folder's data, so the folder needs its own sync for the rename to
// survive a power cut. An empty path stands for the current folder. Failure is not reported, since
// the file has already been replaced by then.
void syncFolder(const Path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool replaceAtomically(const Path& file, const std::uint8_t* data, std::size_t size, std::string* error) {
  if (file.empty() || !file.has_filename()) {
    setError(error, describe("cannot write", file, "not a file name"));
    return false;
  }
  const Path folder = file.parent_path();
  if (!folder.empty() && !createFolders(folder, error)) return false;

  const Path temp = tempPathFor(file);
  // O_EXCL makes the open fail when the name is already taken, rather than writing into an
  // existing file.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    setError(error, describe("cannot write", file, errnoText(errno)));
    return false;
  }
  bool ok = writeAll(fd, data, size);
  // errno is saved at once because the close and unlink below may overwrite it.
  int err = ok ? 0 : errno;
  // The sync has to come before the rename; otherwise a crash could leave the target's name on
  // data that never reached the disk.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  // close() can report a late write error, so it counts as a failure too, but an earlier error
  // stays the reported cause.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok) {
    // A hook that returns false is reported as EIO and shares the cleanup of a failed rename: the
    // temporary is unlinked and the target still holds its old content.
    if (auto& hook = beforeRenameHook(); hook && !hook(temp, file)) {
      ok = false;
      err = EIO;
    } else if (::rename(temp.c_str(), file.c_str()) != 0) {
      ok = false;
      err = errno;
    }
  }
  if (!ok) {
    ::unlink(temp.c_str());
    setError(error, describe("cannot write", file, errnoText(err)));
    return false;
  }
  syncFolder(folder);
  return true;
}

// Reads at most cap bytes; fails when the file holds more.
// Opened without blocking, so a named pipe or a device where a player file should be is
// refused at once instead of waiting for a writer; only regular files are read.
template <class Buffer>
std::optional<Buffer> readWhole(const Path& file, std::uintmax_t cap, std::string* error) {
  // O_NOCTTY keeps a terminal device opened here from becoming the process's controlling terminal.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    setError(error, describe("cannot read", file, errnoText(errno)));
    return std::nullopt;
  }
  struct stat st {};
  // The open descriptor is examined, not the path, so the checks hold for the very file that is
  // read even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    setError(error, describe("cannot read", file, errnoText(err)));
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    setError(error, describe("cannot read", file, S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file"));
    return std::nullopt;
  }
  // Back to ordinary reads for the regular file.
  if (int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // Closes fd, so the caller has to return straight after it.
  auto tooLarge = [&] {
    ::close(fd);
    setError(error, describe("cannot read", file, "larger than the limit of " + std::to_string(cap) + " bytes"));
    return std::nullopt;
  };
  if (static_cast<std::uintmax_t>(st.st_size) > cap) return tooLarge();

  Buffer out;
  out.resize(static_cast<std::size_t>(st.st_size));
  // With a 10-byte file and no cap, the first read fills 10 bytes, the buffer grows to 4106, the
  // next read returns 0 and the last resize cuts it back to 10. A file that reports size 0 but has
  // content is read the same way, starting with a 4096-byte buffer.
  std::size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      // The file may have grown since fstat: keep reading until end of file.
      if (out.size() >= cap) {
        // The buffer has reached the cap, so one more byte is asked for: end of file means the
        // content just fits, a byte means it is over the limit.
        char probe;
        ssize_t n = ::read(fd, &probe, 1);
        if (n == 0) break;
        if (n > 0) return tooLarge();
        if (errno == EINTR) continue;
        break;
      }
      // Doubling keeps reallocations few for large files, and the cap bounds the new size.
      std::size_t grow = std::max<std::size_t>(out.size(), 4096);
      std::uintmax_t target = std::min<std::uintmax_t>(cap, out.size() + grow);
      out.resize(static_cast<std::size_t>(target));
    }
    ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      setError(error, describe("cannot read", file, errnoText(err)));
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(got);
  return out;
}

// Touches only A to Z and ignores the locale, so the bytes of multi-byte UTF-8 characters pass
// through unchanged.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool endsWithIgnoreCase(std::string_view s, std::string_view suffix) {
  if (suffix.size() > s.size()) return false;
  s.remove_prefix(s.size() - suffix.size());
  for (std::size_t i = 0; i < s.size(); ++i)
    if (lowerAscii(s[i]) != lowerAscii(suffix[i])) return false;
  return true;
}

}  // namespace

// The error_code overloads keep these three queries from throwing; a path that cannot be examined
// answers false.
bool exists(const Path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool isFile(const Path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool isFolder(const Path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool createFolders(const Path& folder, std::string* error) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  fs::create_directories(folder, ec);
  if (ec && !fs::is_directory(folder)) {
    setError(error, describe("cannot create folder", folder, ec.message()));
    return false;
  }
  if (!fs::is_directory(folder, ec)) {
    setError(error, describe("cannot create folder", folder, "a file is in the way"));
    return false;
  }
  return true;
}

bool remove(const Path& path, std::string* error) {
  std::error_code ec;
  // A symbolic link is removed itself, not what it points to, and a folder with contents is an
  // error.
  fs::remove(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    setError(error, describe("cannot delete", path, ec.message()));
    return false;
  }
  return true;
}

std::optional<std::string> readText(const Path& file, std::uintmax_t cap, std::string* error) {
  auto text = readWhole<std::string>(file, cap, error);
  // The mark counts towards the cap, because it is dropped only after the whole file has been
  // read.
  if (text && text->size() >= 3 && static_cast<unsigned char>((*text)[0]) == 0xEF &&
      static_cast<unsigned char>((*text)[1]) == 0xBB && static_cast<unsigned char>((*text)[2]) == 0xBF)
    text->erase(0, 3);
  return text;
}

std::optional<std::vector<std::uint8_t>> readBytes(const Path& file, std::uintmax_t cap, std::string* error) {
  return readWhole<std::vector<std::uint8_t>>(file, cap, error);
}

bool writeText(const Path& file, std::string_view text, std::string* error) {
  return replaceAtomically(file, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), error);
}

bool writeBytes(const Path& file, std::span<const std::uint8_t> bytes, std::string* error) {
  return replaceAtomically(file, bytes.data(), bytes.size(), error);
}

// Matches the prefix whatever process number follows, so call it only while nobody is writing
// `file`: a temporary still in use would be deleted too.
void removeStaleTemps(const Path& file) {
  const std::string prefix = tempPrefix(file);
  const Path folder = file.parent_path().empty() ? Path(".") : file.parent_path();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && entry.is_regular_file(ec)) fs::remove(entry.path(), ec);
  }
}

bool hasExtension(const Path& path, std::span<const std::string> extensions) {
  const std::string name = path.filename().string();
  for (const std::string& ext : extensions) {
    // ".png" and "png" both become "png"; an empty extension or a lone "." matches nothing. For
    // "a.PNG" the byte at 5 - 3 - 1 = 1 must be the dot, and then the last three letters are
    // compared.
    std::string_view e = ext;
    if (!e.empty() && e.front() == '.') e.remove_prefix(1);
    if (e.empty()) continue;
    // Needs a stem: ".png" alone is a hidden file, not a PNG.
    if (name.size() > e.size() + 1 && name[name.size() - e.size() - 1] == '.' && endsWithIgnoreCase(name, e))
      return true;
  }
  return false;
}

std::optional<std::vector<Path>> list(const Path& folder, const ListOptions& options, std::string* error) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    setError(error, describe("cannot list", folder, ec.message()));
    return std::nullopt;
  }
  std::vector<Path> out;
  for (auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
    if (ec) {
      setError(error, describe("cannot list", folder, ec.message()));
      return std::nullopt;
    }
    const Path& p = it->path();
    const std::string name = p.filename().string();
    if (!options.includeHidden && !name.empty() && name.front() == '.') continue;
    // A separate code, so that one entry that cannot be examined is skipped without disturbing the
    // iterator's own error.
    std::error_code sec;
    const auto status = fs::status(p, sec);  // follows links; a broken link fails here
    if (sec) continue;
    if (fs::is_directory(status)) {
      if (options.includeFolders) out.push_back(p);
      continue;
    }
    if (!fs::is_regular_file(status) && !options.includeSpecial) continue;
    if (!options.extensions.empty() && !hasExtension(p, options.extensions)) continue;
    out.push_back(p);
  }
  // Directory order is unspecified, so sorting makes the result repeatable. The comparison is by
  // byte: "B" comes before "a", and folders are mixed with files.
  std::sort(out.begin(), out.end(), [](const Path& a, const Path& b) { return a.filename() < b.filename(); });
  return out;
}

bool isPlainName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name) {
    // char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative, fall below
    // 0x20 and be refused.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

std::optional<Path> joinName(const Path& folder, std::string_view name) {
  // The check matters for more than "..": operator/ drops the left side when the right side is an
  // absolute path.
  if (!isPlainName(name)) return std::nullopt;
  return folder / Path(std::string(name));
}

namespace testing {
void setBeforeRenameHook(BeforeRename hook) { beforeRenameHook() = std::move(hook); }
}  // namespace testing

}  // namespace engine::files
