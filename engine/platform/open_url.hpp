#pragma once
// Opening web pages in the user's browser. Only http and https addresses are accepted; the
// rest are refused with a warning. No shell is ever involved.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// "http://host..." or "https://host..." (scheme in any case), a non-empty host, no spaces,
// control bytes or backslashes, at most 2048 bytes.
bool isOpenableUrl(std::string_view url);

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Checks the address, then hands it on. False when refused or when the hand-off failed.
  bool open(std::string_view url);

 protected:
  virtual bool launch(const std::string& url) = 0;
};

// Through SDL_OpenURL (the desktop's handler for web links).
class SdlUrlOpener : public UrlOpener {
 protected:
  bool launch(const std::string& url) override;
};

// Headless runs: logs the address and opens nothing.
class LoggingUrlOpener : public UrlOpener {
 protected:
  bool launch(const std::string& url) override;
};

// Tests: remembers what would have been opened.
class RecordingUrlOpener : public UrlOpener {
 public:
  const std::vector<std::string>& opened() const { return opened_; }

 protected:
  bool launch(const std::string& url) override {
    opened_.push_back(url);
    return true;
  }

 private:
  std::vector<std::string> opened_;
};

}  // namespace engine
