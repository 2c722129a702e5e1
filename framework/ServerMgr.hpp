#pragma once
// The config-server client: text download, form upload, download with progress and image
// download, each a routine on the root that reports through its callback. Only HTTPS
// addresses are requested; anything else fails as Error without a request. Replies are
// size-capped. The server configuration is checked field by field before it is accepted,
// and an asset bundle is only saved to the download folder, never opened or run.
//
// Nothing in the game builds this client, so the game itself makes no request.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "framework/HttpClient.hpp"
#include "framework/RemoteConfigMgr.hpp"

namespace engine {
class Component;
}

namespace VelmoFramework {

class GameMgr;

ENGINE_ENUM(HttpRequestCallback, int, (Success)(Error))

// A finished request, as the callbacks see it.
struct ServerRequest {
  std::string url;
  HttpRequestCallback result = HttpRequestCallback::Error;
  HttpFailure failure = HttpFailure::None;
  long status = 0;
  std::string error;           // why it failed; empty on success
  std::string body;            // the reply of a text or image download
  std::filesystem::path file;  // where an asset bundle was saved
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

class ServerMgr {
 public:
  static constexpr std::size_t kMaxUrlBytes = 2048;
  static constexpr std::size_t kMaxTextBytes = 1u << 20;
  static constexpr std::size_t kMaxConfigBytes = 256u << 10;
  static constexpr std::size_t kMaxImageBytes = 16u << 20;
  static constexpr std::size_t kMaxBundleBytes = 64u << 20;

  using TextCallback = std::function<void(HttpRequestCallback, const std::string&)>;
  using UploadCallback = std::function<void(HttpRequestCallback)>;
  using RequestCallback = std::function<void(const ServerRequest&)>;
  using ImageCallback = std::function<void(const ServerRequest&, HttpRequestCallback)>;
  using ProgressCallback = std::function<void(float)>;
  using ConfigCallback = std::function<void(HttpRequestCallback, const RemoteConfigMgr::ModelConfigGameServer&)>;

  // The routines run on `routineHost` (the root object) and use `client`, which must
  // outlive this manager; asset bundles are saved in `downloadFolder`. Routines still
  // running when the manager goes end at their next frame without calling back.
  ServerMgr(GameMgr* root, engine::Component* routineHost, HttpClient* client, std::filesystem::path downloadFolder);
  ~ServerMgr();
  ServerMgr(const ServerMgr&) = delete;
  ServerMgr& operator=(const ServerMgr&) = delete;

  // An https:// address with a host, an optional numeric port, no user part, no blanks or
  // control bytes, at most kMaxUrlBytes long.
  static bool IsAllowedUrl(std::string_view url, std::string* why = nullptr);
  // The JSON server configuration: an object whose known fields have their types (whole
  // numbers within 32 bits, or text); fields it leaves out keep their defaults and fields
  // this program does not know are ignored. Empty, with the reason, when it does not check.
  static std::optional<RemoteConfigMgr::ModelConfigGameServer> ParseConfigGameServer(std::string_view text,
                                                                                     std::string* error = nullptr);

  // GET; the callback, if given, gets Success and the body, or Error and "".
  engine::RoutineHandle DownloadFromURL(std::string url, TextCallback callback);
  engine::Routine IeDownload(std::string url, TextCallback callback);
  // Form POST; the caller starts the routine (on a component this manager outlives).
  engine::Routine IeUpload(std::string url, FormFields form, UploadCallback callback);
  // GET into `fileName` (a plain name) in the download folder, written atomically. Progress,
  // 0 to 1, is reported in the starting frame and then once a frame until the callback.
  engine::RoutineHandle DownloadAssetbundle(std::string url, std::string fileName, RequestCallback callback,
                                            ProgressCallback progress);
  engine::Routine ieDownLoadAssetbunble(std::string url, std::string fileName, RequestCallback callback,
                                        ProgressCallback progress);
  // GET of an image; the callback reads the bytes from the request's body.
  engine::RoutineHandle DownloadImageServer(std::string url, ImageCallback callback);
  engine::Routine ieDownloadImage(std::string url, ImageCallback callback);
  // GET of a server configuration, checked before the callback gets Success and the
  // record; on any failure it gets Error and the built-in defaults.
  engine::RoutineHandle DownloadConfigServer(std::string url, ConfigCallback callback);

  GameMgr* gameMgr = nullptr;

  // Shared with the running routines; emptied when the manager goes.
  struct Link {
    HttpClient* client = nullptr;
  };

 private:
  engine::RoutineHandle Start(engine::Routine routine);

  std::shared_ptr<Link> link_;
  engine::Ref<engine::Component> host_;
  std::filesystem::path downloadFolder_;
};

}  // namespace VelmoFramework
