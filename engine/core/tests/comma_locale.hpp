#pragma once
// A test fixture that runs under a comma-decimal locale (C and C++ both), to prove that
// conversions ignore it. Skips when no such locale exists and none can be built.
#include <gtest/gtest.h>

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <string>

namespace engine::testing {

// A C locale handle whose decimal point is ',', or null.
inline locale_t openCommaLocale(const char* name) {
  locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
  if (l && std::strcmp(nl_langinfo_l(RADIXCHAR, l), ",") == 0) return l;
  if (l) freelocale(l);
  return nullptr;
}

// Compiles de_DE from the system's locale sources into a cache folder shared by the test
// processes. Built in a private folder and renamed, so parallel runs never see half a locale.
inline locale_t compileGermanLocale() {
  if (std::system("command -v localedef >/dev/null 2>&1") != 0) return nullptr;
  const std::string base = ::testing::TempDir() + "tumble-test-locales-" + std::to_string(getuid());
  const std::string ready = base + "/de_DE.UTF-8/LC_NUMERIC";
  struct stat st {};
  if (stat(ready.c_str(), &st) != 0) {
    const std::string work = base + ".tmp" + std::to_string(getpid());
    const std::string cmd = "mkdir -p '" + work + "' && localedef -i de_DE -f UTF-8 '" + work +
                            "/de_DE.UTF-8' >/dev/null 2>&1; test -f '" + work + "/de_DE.UTF-8/LC_NUMERIC'";
    if (std::system(cmd.c_str()) != 0) return nullptr;
    if (std::rename(work.c_str(), base.c_str()) != 0) {
      // Another process won the race; use its copy.
      if (std::system(("rm -rf '" + work + "'").c_str()) != 0) return nullptr;
    }
  }
  // glibc never frees its copy of LOCPATH in setlocale or newlocale, so only this one
  // newlocale call sees the variable, with the leak checker looking away.
  setenv("LOCPATH", base.c_str(), 1);
#ifdef __SANITIZE_ADDRESS__
  __lsan_disable();
#endif
  locale_t l = openCommaLocale("de_DE.UTF-8");
#ifdef __SANITIZE_ADDRESS__
  __lsan_enable();
#endif
  unsetenv("LOCPATH");
  return l;
}

// Opened once and kept for the process.
inline locale_t commaLocale() {
  static const locale_t loc = [] {
    for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                          "it_IT.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8"}) {
      if (locale_t l = openCommaLocale(n)) return l;
    }
    return compileGermanLocale();
  }();
  return loc;
}

struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Puts this thread's C locale (printf, strtod, localeconv) on a comma-decimal locale and
// the C++ global locale on comma punctuation for the duration of a test.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    const locale_t loc = commaLocale();
    if (!loc) GTEST_SKIP() << "no comma-decimal locale installed and localedef could not build one";
    previousC_ = uselocale(loc);
    previousCpp_ = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    active_ = true;
  }
  void TearDown() override {
    if (!active_) return;
    std::locale::global(previousCpp_);
    uselocale(previousC_);
  }

 private:
  bool active_ = false;
  locale_t previousC_ = nullptr;
  std::locale previousCpp_;
};

}  // namespace engine::testing
