/*
 * Runs HTTPS requests as routines and reports each outcome through a callback. The public calls
 * wrap the caller's callback in a `done` step and pass it with a size-capped request to Transfer,
 * which has Begin check the address, polls once a frame and turns the response into a
 * ServerRequest through Outcome. Running routines share only a small Link with the manager, whose
 * destructor clears the client in it to tell them to end. Starting goes through the host
 * component, except where the caller takes the routine and starts it.
 */
#include "framework/ServerMgr.hpp"

#include <cstdint>
#include <limits>
#include <span>

#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/text.hpp"
#include "engine/platform/files.hpp"
#include "framework/FileUltil.hpp"

namespace VelmoFramework {

namespace {

using Record = RemoteConfigMgr::ModelConfigGameServer;
using Link = ServerMgr::Link;

// Pairs a JSON key with a pointer to the record member it fills, so one loop can check and store
// all whole-number fields.
struct IntField {
  const char* name;
  std::int32_t Record::*member;
};
struct TextField {
  const char* name;
  std::string Record::*member;
};

// A key must be in this table or the text table to be read; a record field named in neither keeps
// its default whatever the server sends.
constexpr IntField kIntFields[] = {
    {"version_code", &Record::version_code},         {"ads_show_banner", &Record::ads_show_banner},
    {"ads_show_inter", &Record::ads_show_inter},     {"ads_show_native", &Record::ads_show_native},
    {"ads_show_reward", &Record::ads_show_reward},   {"inter_start", &Record::inter_start},
    {"inter_delay", &Record::inter_delay},           {"update_mode", &Record::update_mode},
    {"update_is_ads", &Record::update_is_ads},       {"banner_reload", &Record::banner_reload},
    {"event_inter_play", &Record::event_inter_play},
};
constexpr TextField kTextFields[] = {
    {"version_name", &Record::version_name},
    {"ads_banner", &Record::ads_banner},
    {"ads_inter", &Record::ads_inter},
    {"ads_native", &Record::ads_native},
    {"ads_reward", &Record::ads_reward},
    {"ads_account", &Record::ads_account},
    {"product", &Record::product},
    {"update_tile", &Record::update_tile},
    {"update_message", &Record::update_message},
    {"update_action", &Record::update_action},
    {"update_link", &Record::update_link},
};

// Only `s` is folded to lower case, so `prefix` must already be lower case. ASCII letters alone
// are folded, independent of the locale.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Packs the reason into an already finished transfer, so the polling code needs no separate path
// for requests that were never sent.
std::unique_ptr<HttpTransfer> Refused(std::string why) {
  HttpResponse r;
  r.failure = HttpFailure::Refused;
  r.error = std::move(why);
  return std::make_unique<FinishedTransfer>(std::move(r));
}

std::unique_ptr<HttpTransfer> Begin(const Link& link, const HttpRequest& request) {
  std::string why;
  // Every request passes this check before it reaches the client. It comes ahead of the client
  // test, so a bad address is reported as such even without a client.
  if (!ServerMgr::IsAllowedUrl(request.url, &why)) return Refused(std::move(why));
  if (!link.client) return Refused("no HTTP client");
  return link.client->Start(request);
}

// The body is copied on success alone, so callbacks see an empty body after any failure. A refused
// request also leaves `url` empty.
ServerRequest Outcome(const HttpRequest& request, const HttpResponse& response) {
  ServerRequest out;
  out.failure = response.failure;
  out.status = response.status;
  if (response.ok()) {
    out.url = request.url;
    out.result = HttpRequestCallback::Success;
    out.body = response.body;
    return out;
  }
  out.result = HttpRequestCallback::Error;
  out.error = response.error;
  // A refused address may hold anything; only checked ones are quoted.
  if (response.failure == HttpFailure::Refused) {
    engine::log::warn("ServerMgr: request refused: " + response.error);
  } else {
    out.url = request.url;
    engine::log::warn("ServerMgr: " + request.url + " failed: " + response.error);
  }
  return out;
}

// Sends the request, then polls it in this frame and once a frame after, reporting the
// progress between polls; `done` gets the outcome. Ends quietly once the manager is gone.
engine::Routine Transfer(std::shared_ptr<Link> link, HttpRequest request, std::function<void(ServerRequest)> done,
                         ServerMgr::ProgressCallback progress) {
  // The link, request and callbacks are by-value parameters, so the routine's own frame keeps them
  // alive between frames; references could dangle after the first wait.
  std::unique_ptr<HttpTransfer> transfer = Begin(*link, request);
  while (!transfer->Poll()) {
    if (progress) progress(transfer->Progress());
    co_await engine::wait::nextFrame();
    // The manager may have gone during the wait. This is tested before the transfer is polled
    // again, because the client behind it may no longer exist.
    if (!link->client) co_return;
  }
  // Progress ends at 1 for failed and refused requests too, so it means finished, not succeeded;
  // the outcome that follows tells which.
  if (progress) progress(1.0f);
  if (done) done(Outcome(request, transfer->Response()));
}

HttpRequest Get(std::string url, std::size_t maxBytes) {
  HttpRequest r;
  r.url = std::move(url);
  r.maxBytes = maxBytes;
  return r;
}

}  // namespace

ServerMgr::ServerMgr(GameMgr* root, engine::Component* routineHost, HttpClient* client,
                     std::filesystem::path downloadFolder)
    : gameMgr(root),
      link_(std::make_shared<Link>(Link{client})),
      host_(routineHost),
      downloadFolder_(std::move(downloadFolder)) {}

// Running routines hold their own share of the Link, so it outlives the manager and they can still
// read the null that tells them to stop.
ServerMgr::~ServerMgr() { link_->client = nullptr; }

// Judges the text alone, with no name lookup. `why` is written only on refusal, with the first
// rule that failed.
bool ServerMgr::IsAllowedUrl(std::string_view url, std::string* why) {
  auto no = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (url.empty()) return no("no address is set");
  if (url.size() > kMaxUrlBytes) return no("the address is too long");
  for (const char c : url) {
    // Through unsigned char, bytes from 0x80 up compare as large values; as signed char they would
    // be negative and count as control bytes.
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || c == '\\' || c == '"' || c == '<' || c == '>') {
      return no("the address holds a blank, control byte or quote");
    }
  }
  constexpr std::string_view kScheme = "https://";
  if (!startsWithNoCase(url, kScheme)) return no("only https:// addresses are requested");
  const std::string_view rest = url.substr(kScheme.size());
  // The authority ends at the first '/', '?' or '#', or runs to the end if there is none:
  // "host:8443/a?b" gives "host:8443". An '@' later in the path is therefore not taken for a user
  // part.
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return no("the address has a user part");
  // The host, and after it an optional ":port" of 1 to 65535.
  std::string_view host = authority;
  std::string_view port;
  // A bracketed host contains colons of its own, so the port is looked for only after the ']':
  // "[x]:8443" gives host "[x]" and port "8443". Anything else directly after the bracket is
  // refused.
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return no("the address has a broken host");
    const std::string_view after = host.substr(close + 1);
    if (!after.empty() && after.front() != ':') return no("the address has a broken host");
    if (!after.empty()) port = after.substr(1);
    host = host.substr(0, close + 1);
    if (!after.empty() && port.empty()) return no("the address has a bad port");
  } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
    if (port.empty()) return no("the address has a bad port");
  }
  if (!port.empty()) {
    // Testing for digits first rules out signs and blanks, whatever the number parser accepts.
    // "443" passes, while "0", "65536" and "+80" are refused.
    const bool digits = port.find_first_not_of("0123456789") == std::string_view::npos;
    const std::optional<std::int64_t> n = digits ? engine::parseInt<std::int64_t>(port) : std::nullopt;
    if (!n || *n < 1 || *n > 65535) return no("the address has a bad port");
  }
  // Comes after the port is split off, so ":443" is caught here as a port with no host.
  if (host.empty() || host == "[]") return no("the address has no host");
  return true;
}

std::optional<RemoteConfigMgr::ModelConfigGameServer> ServerMgr::ParseConfigGameServer(std::string_view text,
                                                                                       std::string* error) {
  auto fail = [&](std::string reason) -> std::optional<Record> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  std::string parseError;
  const std::optional<engine::Json> parsed = engine::parseJson(text, &parseError);
  if (!parsed) return fail("not valid JSON (" + parseError.substr(0, parseError.find(':')) + ")");
  if (!parsed->is_object()) return fail("not a JSON object");

  // Starts from the built-in defaults and overwrites what the reply names. The first bad field
  // rejects the whole reply, so a caller never gets a half-applied record.
  Record record = RemoteConfigMgr().GetConfigPlatform();
  for (const IntField& f : kIntFields) {
    const auto it = parsed->find(f.name);
    if (it == parsed->end()) continue;
    // Unsigned values are compared as 64-bit unsigned first: 18446744073709551615 read as signed
    // would turn into -1 and seem to fit. 2147483647 passes, 2147483648 does not, and 3.0 is
    // refused because JSON reads it as a floating-point number.
    const bool fits =
        it->is_number_integer() &&
        (it->is_number_unsigned()
             ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
             : it->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                   it->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max());
    if (!fits) return fail(std::string("\"") + f.name + "\" must be a whole number within 32 bits");
    record.*f.member = static_cast<std::int32_t>(it->get<std::int64_t>());
  }
  for (const TextField& f : kTextFields) {
    const auto it = parsed->find(f.name);
    if (it == parsed->end()) continue;
    if (!it->is_string()) return fail(std::string("\"") + f.name + "\" must be text");
    record.*f.member = it->get<std::string>();
  }
  return record;
}

engine::RoutineHandle ServerMgr::Start(engine::Routine routine) {
  // The host is held by a Ref and may have been destroyed since construction. The caller then gets
  // an empty handle and the log gets an error.
  engine::Component* host = host_.get();
  if (!host) {
    engine::log::error("ServerMgr: no object to run the request on");
    return {};
  }
  return host->startRoutine(std::move(routine));
}

engine::Routine ServerMgr::IeDownload(std::string url, TextCallback callback) {
  auto done = [callback = std::move(callback)](const ServerRequest& r) {
    if (callback) callback(r.result, r.body);
  };
  return Transfer(link_, Get(std::move(url), kMaxTextBytes), std::move(done), {});
}

engine::RoutineHandle ServerMgr::DownloadFromURL(std::string url, TextCallback callback) {
  return Start(IeDownload(std::move(url), std::move(callback)));
}

engine::Routine ServerMgr::IeUpload(std::string url, FormFields form, UploadCallback callback) {
  // Get supplies the address and reply cap; the method and form are then set on top, so an upload
  // passes the same checks as a download.
  HttpRequest request = Get(std::move(url), kMaxTextBytes);
  request.method = HttpMethod::PostForm;
  request.form = std::move(form);
  auto done = [callback = std::move(callback)](const ServerRequest& r) {
    if (callback) callback(r.result);
  };
  return Transfer(link_, std::move(request), std::move(done), {});
}

engine::Routine ServerMgr::ieDownLoadAssetbunble(std::string url, std::string fileName, RequestCallback callback,
                                                 ProgressCallback progress) {
  // The target path is worked out now and captured by value, so the completion step needs nothing
  // from the manager. It is empty when the name is not a plain one, which is reported once the
  // download has succeeded.
  const std::optional<std::filesystem::path> target = engine::files::joinName(downloadFolder_, fileName);
  // Takes the outcome by value because it edits it before passing it on: the file path, the result
  // and the body.
  auto done = [callback = std::move(callback), target](ServerRequest r) {
    if (r.result == HttpRequestCallback::Success) {
      std::string error;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(r.body.data());
      if (!target) {
        error = "the bundle's file name is not a plain name";
      } else if (!FileUltil::WriteFile(target->string(), std::span<const std::uint8_t>(bytes, r.body.size()), true,
                                       &error)) {
        // An empty `error` is what marks the save as successful below, so a failed write without a
        // message must be given one.
        if (error.empty()) error = "cannot write " + target->string();
      }
      if (error.empty()) {
        r.file = *target;
      } else {
        engine::log::error("ServerMgr: the asset bundle from " + r.url + " was not saved: " + error);
        // A bundle that arrived but could not be saved counts as Error, although `status` and
        // `failure` still describe the successful HTTP reply.
        r.result = HttpRequestCallback::Error;
        r.error = error;
      }
      // The bundle is data on disk only; the request does not keep it in memory.
      r.body.clear();
    }
    if (callback) callback(r);
  };
  return Transfer(link_, Get(std::move(url), kMaxBundleBytes), std::move(done), std::move(progress));
}

engine::RoutineHandle ServerMgr::DownloadAssetbundle(std::string url, std::string fileName, RequestCallback callback,
                                                     ProgressCallback progress) {
  return Start(ieDownLoadAssetbunble(std::move(url), std::move(fileName), std::move(callback), std::move(progress)));
}

engine::Routine ServerMgr::ieDownloadImage(std::string url, ImageCallback callback) {
  // The bytes are handed over undecoded, so Success means the download worked, not that they form
  // a valid image.
  auto done = [callback = std::move(callback)](const ServerRequest& r) {
    if (callback) callback(r, r.result);
  };
  return Transfer(link_, Get(std::move(url), kMaxImageBytes), std::move(done), {});
}

engine::RoutineHandle ServerMgr::DownloadImageServer(std::string url, ImageCallback callback) {
  return Start(ieDownloadImage(std::move(url), std::move(callback)));
}

engine::RoutineHandle ServerMgr::DownloadConfigServer(std::string url, ConfigCallback callback) {
  // Success needs both a good transfer and a reply that parses. The callback gets a complete
  // record in every case, so it can apply the second argument without looking at the first.
  auto done = [callback = std::move(callback)](const ServerRequest& r) {
    const Record defaults = RemoteConfigMgr().GetConfigPlatform();
    if (r.result != HttpRequestCallback::Success) {
      if (callback) callback(HttpRequestCallback::Error, defaults);
      return;
    }
    std::string error;
    const std::optional<Record> record = ParseConfigGameServer(r.body, &error);
    if (!record) {
      engine::log::error("ServerMgr: the server configuration from " + r.url + " is refused: " + error);
      if (callback) callback(HttpRequestCallback::Error, defaults);
      return;
    }
    if (callback) callback(HttpRequestCallback::Success, *record);
  };
  return Start(Transfer(link_, Get(std::move(url), kMaxConfigBytes), std::move(done), {}));
}

}  // namespace VelmoFramework
