/*
 * Decides whether an address may be opened and passes accepted ones to a launcher. UrlOpener::open
 * runs isOpenableUrl first, so the launch overrides see only addresses that passed it. One
 * launcher hands the address to SDL, the other just logs it.
 */
#include "engine/platform/open_url.hpp"

#include <SDL.h>

#include "engine/core/log.hpp"
#include "engine/core/text.hpp"

namespace engine {

bool isOpenableUrl(std::string_view url) {
  if (url.size() > 2048) return false;
  std::string_view rest;
  if (url.size() > 7 && equalsIgnoreCase(url.substr(0, 7), "http://")) rest = url.substr(7);
  else if (url.size() > 8 && equalsIgnoreCase(url.substr(0, 8), "https://")) rest = url.substr(8);
  else return false;
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '\\' || c == '"') return false;
  }
  // The authority runs to the first '/', '?' or '#'; strip any "user@" and ":port".
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    // A bracketed IPv6 host contains colons, so it is cut at the ']' instead; with no ']' the host
    // becomes empty and the address is refused.
    host = host.substr(0, host.find(']') == std::string_view::npos ? 0 : host.find(']') + 1);
  } else if (auto colon = host.find(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  return !host.empty();
}

bool UrlOpener::open(std::string_view url) {
  if (!isOpenableUrl(url)) {
    std::string shown(url.substr(0, 200));
    // Line breaks and other bytes below a space are masked so that a refused address stays on one
    // log line.
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20) c = '?';
    log::warn("open URL: refused \"" + shown + "\": only http and https addresses open");
    return false;
  }
  return launch(std::string(url));
}

bool SdlUrlOpener::launch(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0) {
    log::warn("open URL: could not open " + url + ": " + SDL_GetError());
    return false;
  }
  log::info("open URL: " + url);
  return true;
}

bool LoggingUrlOpener::launch(const std::string& url) {
  log::info("open URL (headless, not opened): " + url);
  return true;
}

}  // namespace engine
