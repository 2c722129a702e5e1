// The config-server client: its address policy, the checks on a server configuration and
// the asset-bundle save, over a scripted transport; and the libcurl transport's limits
// against a local server on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/assets/resources.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"
#include "framework/HttpClient.hpp"
#include "framework/RemoteConfigMgr.hpp"
#include "framework/ServerConfig.hpp"
#include "framework/ServerMgr.hpp"
#include "testing/temp_folder.hpp"

#ifdef TUMBLE_HAVE_CURL
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "framework/CurlHttpClient.hpp"
#endif

using namespace VelmoFramework;

namespace {

// --- A scripted transport ------------------------------------------------------------------

struct Script {
  // Readable from the start, even before Poll has reported the end.
  HttpResponse response;
  int polls = 1;                // Poll calls until it finishes
  long long contentLength = 0;  // for the progress; 0: unknown
};

// Hands out transfers that follow a script chosen by exact address. An address without a script
// fails as a connection error on its first poll, so a test that forgets Reply gets an error result
// rather than a hang.
class FakeHttpClient : public HttpClient {
 public:
  // Replaces an earlier script for the same address. Transfers already started keep the copy they
  // were given.
  void Reply(const std::string& url, Script s) { scripts_[url] = std::move(s); }
  const std::vector<HttpRequest>& requests() const { return requests_; }

  std::unique_ptr<HttpTransfer> Start(const HttpRequest& request) override {
    // Recorded before the lookup, so requests() also shows addresses that have no script. An empty
    // list therefore proves that nothing reached the transport.
    requests_.push_back(request);
    Script s;
    if (auto it = scripts_.find(request.url); it != scripts_.end()) {
      s = it->second;
    } else {
      s.response.failure = HttpFailure::Connection;
      s.response.error = "no route";
    }
    // Each transfer owns its copy of the script and counts its own polls, so one address can be
    // requested repeatedly and starts over each time.
    return std::make_unique<Transfer>(std::move(s));
  }

 private:
  class Transfer : public HttpTransfer {
   public:
    explicit Transfer(Script s) : s_(std::move(s)) {}
    // The count goes up before the comparison: with polls at 3 the answers are false, false, true.
    // With 1 or less the first poll ends it.
    bool Poll() override { return ++polled_ >= s_.polls; }
    float Progress() const override {
      // The guard avoids a division by zero. Otherwise this is the share of polls made, so with 4
      // polls the values are 0.25, 0.5, 0.75 and 1.
      return s_.polls <= 0 ? 1.0f : static_cast<float>(polled_) / static_cast<float>(s_.polls);
    }
    const HttpResponse& Response() const override { return s_.response; }

   private:
    Script s_;
    int polled_ = 0;
  };

  std::map<std::string, Script> scripts_;
  std::vector<HttpRequest> requests_;
};

HttpResponse Ok(std::string body) {
  HttpResponse r;
  r.status = 200;
  r.body = std::move(body);
  return r;
}

// The status stays 0 for failures where no HTTP reply arrived, such as a timeout or a lost
// connection.
HttpResponse Failure(HttpFailure f, long status = 0) {
  HttpResponse r;
  r.failure = f;
  r.status = status;
  r.error = "scripted failure";
  return r;
}

// An empty component that gives the manager and the tests an object to run routines on.
struct Host : engine::Component {};

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removes the folder itself, so each test starts without a Bundles directory and a successful
    // save has to create it.
    std::filesystem::remove_all(folder);
    host = scene.createObject("GameMgr")->addComponent<Host>();
    // The manager gets plain pointers: the scene keeps the host and the fixture keeps the client,
    // so both must outlive it.
    server = std::make_unique<ServerMgr>(nullptr, host, &client, folder / "Bundles");
  }
  void TearDown() override {
    // The manager goes first, while the host, the client and the folder it was given still exist.
    server.reset();
    std::filesystem::remove_all(folder);
  }
  // One frame lets each waiting transfer be polled once. The first poll already happens in the
  // call that starts the request, so a script of n polls ends after n - 1 frames.
  void Frame() { scene.frame(0.0625f); }

  engine::testing::TempFolder temp;
  // Initialised from temp, which is why temp has to be declared above it.
  const std::filesystem::path folder = temp.path();
  engine::Scene scene;
  Host* host = nullptr;
  FakeHttpClient client;
  std::unique_ptr<ServerMgr> server;
};

// The .invalid top-level domain is reserved and never resolves, so a request that got past the
// fake client could not reach a real host.
const std::string kConfigUrl = "https://config.test.invalid/Adc/sandbox_android.json";

}  // namespace

// --- Address policy ------------------------------------------------------------------------

TEST(ServerPolicy, OnlyWellFormedHttpsAddressesAreRequested) {
  // The scheme and host may be in any letter case, and a port, a query, a fragment, a bracketed
  // IPv6 host or a numeric host are all accepted. The check is on the form of the address, not on
  // where it leads.
  const char* allowed[] = {
      "https://config.example.com/Adc/sandbox_android.json",
      "HTTPS://Example.COM",
      "https://h.example:8443/x?y=1#z",
      "https://[::1]:443/p",
      "https://10.0.0.1/a",
  };
  for (const char* url : allowed) EXPECT_TRUE(ServerMgr::IsAllowedUrl(url)) << url;

  struct Case {
    // A std::string rather than a literal, because the over-long address is built at run time.
    std::string url;
    const char* why;
  };
  // Each row pins the exact reason as well as the refusal. The ports mark the range: 0 and 65536
  // lie just outside 1 to 65535, and a colon with nothing after it is refused too. The last row
  // exceeds the length limit by its scheme and host, since its path alone fills kMaxUrlBytes.
  const Case refused[] = {
      {"", "no address is set"},
      {"http://config.example.com/a", "only https:// addresses are requested"},
      {"ftp://example.com", "only https:// addresses are requested"},
      {"file:///etc/passwd", "only https:// addresses are requested"},
      {"httpsx://example.com", "only https:// addresses are requested"},
      {"https://", "the address has no host"},
      {"https:///path", "the address has no host"},
      {"https://:443/", "the address has no host"},
      {"https://user:pw@example.com/", "the address has a user part"},
      {"https://example.com:0/", "the address has a bad port"},
      {"https://example.com:65536/", "the address has a bad port"},
      {"https://example.com:/", "the address has a bad port"},
      {"https://example.com:8x/", "the address has a bad port"},
      {"https://[::1/", "the address has a broken host"},
      {"https://[::1]x/", "the address has a broken host"},
      {"https://exa mple.com/", "the address holds a blank, control byte or quote"},
      {"https://example.com/\n", "the address holds a blank, control byte or quote"},
      {"https://example.com/\"a", "the address holds a blank, control byte or quote"},
      {"https://example.com/" + std::string(ServerMgr::kMaxUrlBytes, 'a'), "the address is too long"},
  };
  for (const Case& c : refused) {
    std::string why;
    // The reason is an optional output; the loop over the allowed addresses leaves it out.
    EXPECT_FALSE(ServerMgr::IsAllowedUrl(c.url, &why)) << c.url;
    EXPECT_EQ(why, c.why) << c.url;
  }
}

TEST_F(ServerTest, ARefusedAddressIsNeverSentAndReportsError) {
  std::vector<std::pair<HttpRequestCallback, std::string>> got;
  // An unset address and one with the wrong scheme. Both must still call back, so a caller waiting
  // for an answer isn't left hanging.
  for (const char* url : {"", "http://config.test.invalid/Adc/sandbox_android.json"}) {
    server->DownloadFromURL(url, [&](HttpRequestCallback r, const std::string& body) { got.emplace_back(r, body); });
  }
  Frame();
  EXPECT_TRUE(client.requests().empty());
  ASSERT_EQ(got.size(), 2u);
  for (const auto& [result, body] : got) {
    EXPECT_EQ(result, HttpRequestCallback::Error);
    EXPECT_EQ(body, "");
  }
}

// --- Requests ------------------------------------------------------------------------------

TEST_F(ServerTest, DownloadReportsTheBodyOnceTheTransferEnds) {
  // Three polls: one when the download starts and one in each of the next two frames.
  client.Reply(kConfigUrl, {Ok("hello"), 3});
  int calls = 0;
  // Starts as the opposite of what is expected, so the check below passes only if the callback has
  // set it.
  HttpRequestCallback result = HttpRequestCallback::Error;
  std::string body;
  server->DownloadFromURL(kConfigUrl, [&](HttpRequestCallback r, const std::string& b) {
    ++calls;
    result = r;
    body = b;
  });
  ASSERT_EQ(client.requests().size(), 1u);
  EXPECT_EQ(client.requests()[0].method, HttpMethod::Get);
  // Each kind of download has its own size cap; plain text uses kMaxTextBytes.
  EXPECT_EQ(client.requests()[0].maxBytes, ServerMgr::kMaxTextBytes);
  EXPECT_EQ(calls, 0);
  Frame();
  EXPECT_EQ(calls, 0);
  Frame();
  EXPECT_EQ(calls, 1) << "the third poll ends it";
  EXPECT_EQ(result, HttpRequestCallback::Success);
  EXPECT_EQ(body, "hello");
  // One more frame shows that a finished transfer is not reported twice.
  Frame();
  EXPECT_EQ(calls, 1);
}

TEST_F(ServerTest, EveryKindOfFailureIsAnErrorWithNoBody) {
  const std::pair<const char*, HttpResponse> cases[] = {
      {"https://a.invalid/404",
       [] {
         HttpResponse r = Failure(HttpFailure::Status, 404);
         // The failed reply carries a body on purpose: an error page must not reach the caller as
         // if it were content.
         r.body = "not found page";
         return r;
       }()},
      {"https://a.invalid/timeout", Failure(HttpFailure::Timeout)},
      {"https://a.invalid/large", Failure(HttpFailure::TooLarge)},
      {"https://a.invalid/connection", Failure(HttpFailure::Connection)},
  };
  for (const auto& [url, response] : cases) {
    SCOPED_TRACE(url);
    // With a single poll the callback runs inside the DownloadFromURL call, so no frame is needed
    // and the captured locals are still alive.
    client.Reply(url, {response, 1});
    std::string body = "unset";
    HttpRequestCallback result = HttpRequestCallback::Success;
    server->DownloadFromURL(url, [&](HttpRequestCallback r, const std::string& b) {
      result = r;
      body = b;
    });
    EXPECT_EQ(result, HttpRequestCallback::Error);
    EXPECT_EQ(body, "");
  }
}

TEST_F(ServerTest, UploadPostsTheFormInOrder) {
  const std::string url = "https://a.invalid/upload";
  client.Reply(url, {Ok(""), 2});
  // The results are collected in a list, which would also show a callback that came twice.
  std::vector<HttpRequestCallback> results;
  host->startRoutine(
      server->IeUpload(url, {{"b", "2"}, {"a", "x y"}}, [&](HttpRequestCallback r) { results.push_back(r); }));
  ASSERT_EQ(client.requests().size(), 1u);
  EXPECT_EQ(client.requests()[0].method, HttpMethod::PostForm);
  // The fields are compared as a sequence with b before a, so a container that sorted them would
  // fail. The extra parentheses keep the commas inside the braces from splitting the macro's
  // arguments.
  EXPECT_EQ(client.requests()[0].form, (FormFields{{"b", "2"}, {"a", "x y"}}));
  // The second of the two polls; the first was made by startRoutine.
  Frame();
  EXPECT_EQ(results, (std::vector<HttpRequestCallback>{HttpRequestCallback::Success}));

  // Replaces the script for the same address, so the next upload fails at once.
  client.Reply(url, {Failure(HttpFailure::Status, 500), 1});
  host->startRoutine(server->IeUpload(url, {}, [&](HttpRequestCallback r) { results.push_back(r); }));
  EXPECT_EQ(results.back(), HttpRequestCallback::Error);
}

TEST_F(ServerTest, ImageDownloadHandsOverTheBytes) {
  const std::string url = "https://a.invalid/icon.png";
  // The length is given explicitly. The byte above 127 and the line-end characters must arrive
  // unchanged.
  client.Reply(url, {Ok(std::string("\x89PNG\r\n", 6)), 1});
  std::string bytes;
  HttpRequestCallback result = HttpRequestCallback::Error;
  server->DownloadImageServer(url, [&](const ServerRequest& r, HttpRequestCallback res) {
    bytes = r.body;
    result = res;
  });
  EXPECT_EQ(result, HttpRequestCallback::Success);
  EXPECT_EQ(bytes, std::string("\x89PNG\r\n", 6));
  EXPECT_EQ(client.requests()[0].maxBytes, ServerMgr::kMaxImageBytes);
}

TEST_F(ServerTest, AManagerThatGoesMidTransferNeverCallsBack) {
  // Five polls are needed, but the manager goes after two. The host and the scene live on, and the
  // ten further frames are more than enough for the transfer to have finished had it still been
  // running.
  client.Reply(kConfigUrl, {Ok("late"), 5});
  bool called = false;
  server->DownloadFromURL(kConfigUrl, [&](HttpRequestCallback, const std::string&) { called = true; });
  Frame();
  server.reset();
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FALSE(called);
}

// --- Server configuration ------------------------------------------------------------------

TEST(ServerConfigRecord, KnownFieldsAreCheckedAndTheRestKeepTheirDefaults) {
  std::string error;
  // Mixes fields of both kinds with one unknown name. The unknown field is skipped instead of
  // failing the record, so a server may send fields this client doesn't know.
  const auto record = ServerMgr::ParseConfigGameServer(
      R"({"version_name": "2.1", "version_code": 21, "ads_show_inter": 0, "banner_reload": 45,
          "ads_inter": "unit", "update_link": "https://store.invalid/app", "future_field": [1, 2]})",
      &error);
  ASSERT_TRUE(record) << error;
  EXPECT_EQ(record->version_name, "2.1");
  EXPECT_EQ(record->version_code, 21);
  EXPECT_EQ(record->ads_show_inter, 0);
  EXPECT_EQ(record->banner_reload, 45);
  EXPECT_EQ(record->ads_inter, "unit");
  EXPECT_EQ(record->update_link, "https://store.invalid/app");
  EXPECT_EQ(record->ads_show_banner, 1) << "left out: the default";
  EXPECT_EQ(record->inter_delay, 60);

  struct Case {
    const char* text;
    const char* error;
  };
  // No value is converted: text, fractions and booleans are refused where a whole number is due.
  // The two version codes are one step beyond either end of the 32-bit range.
  const Case bad[] = {
      {R"({"ads_show_inter": "1"})", "\"ads_show_inter\" must be a whole number within 32 bits"},
      {R"({"ads_show_inter": 1.5})", "\"ads_show_inter\" must be a whole number within 32 bits"},
      {R"({"ads_show_inter": true})", "\"ads_show_inter\" must be a whole number within 32 bits"},
      {R"({"version_code": 2147483648})", "\"version_code\" must be a whole number within 32 bits"},
      {R"({"version_code": -2147483649})", "\"version_code\" must be a whole number within 32 bits"},
      {R"({"ads_inter": 5})", "\"ads_inter\" must be text"},
      {R"({"update_message": null})", "\"update_message\" must be text"},
      {R"([1, 2])", "not a JSON object"},
      {R"({"ads_inter": )", "not valid JSON"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.text);
    std::string why;
    EXPECT_FALSE(ServerMgr::ParseConfigGameServer(c.text, &why));
    // Searching backwards from position 0 tests for a prefix, so the message may go on with
    // further detail.
    EXPECT_EQ(why.rfind(c.error, 0), 0u) << why;
  }
  // The lowest 32-bit value is still accepted, one above the refused one. The LL suffix gives the
  // literal a type wide enough before the minus is applied.
  EXPECT_EQ(ServerMgr::ParseConfigGameServer(R"({"version_code": -2147483648})")->version_code, -2147483648LL);
}

TEST_F(ServerTest, AConfigurationThatDoesNotCheckGivesErrorAndTheDefaults) {
  // Taken from a fresh RemoteConfigMgr instead of being spelled out, so the test follows a change
  // of the defaults.
  const RemoteConfigMgr::ModelConfigGameServer defaults = RemoteConfigMgr().GetConfigPlatform();
  struct Case {
    HttpResponse response;
    HttpRequestCallback result;
  };
  // One good reply, then three ways to fail: a field of the wrong type, a body that isn't JSON,
  // and an HTTP error. In each failure the callback still receives a complete record.
  const Case cases[] = {
      {Ok(R"({"ads_show_inter": 0, "banner_reload": 30})"), HttpRequestCallback::Success},
      {Ok(R"({"ads_show_inter": "off"})"), HttpRequestCallback::Error},
      {Ok("<html>maintenance</html>"), HttpRequestCallback::Error},
      {Failure(HttpFailure::Status, 503), HttpRequestCallback::Error},
  };
  for (const Case& c : cases) {
    client.Reply(kConfigUrl, {c.response, 1});
    HttpRequestCallback result = HttpRequestCallback::Success;
    RemoteConfigMgr::ModelConfigGameServer got;
    server->DownloadConfigServer(kConfigUrl,
                                 [&](HttpRequestCallback r, const RemoteConfigMgr::ModelConfigGameServer& m) {
                                   result = r;
                                   got = m;
                                 });
    EXPECT_EQ(result, c.result) << c.response.body;
    if (c.result == HttpRequestCallback::Success) {
      EXPECT_EQ(got.ads_show_inter, 0);
      EXPECT_EQ(got.banner_reload, 30);
    } else {
      // Compares the whole record, so a partly filled one would fail.
      EXPECT_EQ(got, defaults) << c.response.body;
    }
  }
  // Configurations have a cap of their own, separate from the one for plain text.
  EXPECT_EQ(client.requests().back().maxBytes, ServerMgr::kMaxConfigBytes);
}

TEST(ServerSettings, AddressesAreEmptyUntilSetAndKeepTheirPaths) {
  const ServerConfig none;
  // Without a server the result is entirely empty and not a bare path, so the address check
  // refuses it as unset.
  EXPECT_EQ(none.URL_CONFIG_ANDROID(), "");
  EXPECT_EQ(none.URL_CONFIG_IOS(), "");
  EXPECT_EQ(none.URL_ASSET_BUNDLE(), "");

  std::vector<std::string> problems;
  // Trailing slashes are dropped, even two of them, before the fixed path is added. The bundle
  // address has no path of its own and just loses its slash.
  const ServerConfig set = ServerConfig::Parse(
      R"({"ConfigServer": "https://cfg.invalid//", "AssetBundleServer": "https://cdn.invalid/bundles/"})",
      "server.json", &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(set.URL_CONFIG_ANDROID(), "https://cfg.invalid/Adc/sandbox_android.json");
  EXPECT_EQ(set.URL_CONFIG_IOS(), "https://cfg.invalid/Adc/sandbox_ios.json");
  EXPECT_EQ(set.URL_ASSET_BUNDLE(), "https://cdn.invalid/bundles");

  // The same list is passed again; it was empty after the first call, so the two messages below
  // come from this one. A value of the wrong type counts as unset, and an unknown name is reported
  // but does no harm.
  const ServerConfig bad = ServerConfig::Parse(R"({"ConfigServer": 1, "Other": ""})", "server.json", &problems);
  EXPECT_EQ(bad.configServer, "");
  EXPECT_EQ(problems, (std::vector<std::string>{"server.json: \"ConfigServer\" must be text; it stays empty",
                                                "server.json: unknown setting \"Other\" ignored"}));
}

TEST(ServerSettings, TheShippedFileIsReadWithEmptyAddresses) {
  // Undoes a root or cache left by another test, so the file is looked up in the default place.
  engine::Resources::setRoot({});
  engine::Resources::clearCaches();
  const ServerConfig shipped = ServerConfig::Load();
  EXPECT_EQ(shipped.configServer, "");
  EXPECT_EQ(shipped.assetBundleServer, "");
}

TEST_F(ServerTest, TheEmptyDefaultAddressRequestsNothing) {
  HttpRequestCallback result = HttpRequestCallback::Success;
  server->DownloadConfigServer(
      ServerConfig().URL_CONFIG_ANDROID(),
      [&](HttpRequestCallback r, const RemoteConfigMgr::ModelConfigGameServer&) { result = r; });
  // The callback still comes, with the same error as a failed transfer.
  EXPECT_EQ(result, HttpRequestCallback::Error);
  EXPECT_TRUE(client.requests().empty());
}

// --- Asset bundles -------------------------------------------------------------------------

TEST_F(ServerTest, ABundleIsSavedAsPlainDataWithProgressEachFrame) {
  const std::string url = "https://cdn.invalid/bundles/arena";
  // The length is explicit because the data holds a zero byte, where a plain C string would end:
  // 21 bytes of text and 3 control bytes make 24.
  const std::string bytes("#!/bin/sh\necho never\n\0\1\2", 24);
  client.Reply(url, {Ok(bytes), 4});
  std::vector<float> progress;
  std::vector<ServerRequest> done;
  server->DownloadAssetbundle(
      url, "arena.bundle", [&](const ServerRequest& r) { done.push_back(r); }, [&](float p) { progress.push_back(p); });
  // The first poll happens in the starting call, so the first of four steps is reported without a
  // frame.
  EXPECT_EQ(progress, (std::vector<float>{0.25f})) << "reported in the starting frame";
  Frame();
  Frame();
  EXPECT_TRUE(done.empty());
  Frame();
  ASSERT_EQ(done.size(), 1u);
  // The quarters are exact in binary, so comparing the floats for equality is reliable.
  EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(done[0].result, HttpRequestCallback::Success);
  EXPECT_EQ(done[0].file, folder / "Bundles" / "arena.bundle");
  EXPECT_TRUE(done[0].body.empty()) << "the bundle lives on disk only";
  EXPECT_EQ(client.requests()[0].maxBytes, ServerMgr::kMaxBundleBytes);

  std::ifstream in(done[0].file, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, bytes);
  struct stat st {};
  ASSERT_EQ(::stat(done[0].file.c_str(), &st), 0);
  // The octal mask covers the execute bits of owner, group and others.
  EXPECT_EQ(st.st_mode & 0111, 0u) << "never made runnable";

  // A second download replaces it whole.
  client.Reply(url, {Ok("v2"), 1});
  // An empty progress callback is accepted. The new content is much shorter than the old, so
  // leftover bytes would show in the comparison below.
  server->DownloadAssetbundle(url, "arena.bundle", [&](const ServerRequest& r) { done.push_back(r); }, {});
  ASSERT_EQ(done.size(), 2u);
  std::ifstream again(done[1].file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), "v2");
}

TEST_F(ServerTest, ABundleNameOutsideTheFolderOrAFailedWriteIsAnError) {
  const std::string url = "https://cdn.invalid/bundles/x";
  client.Reply(url, {Ok("data"), 1});
  // Going up a level, naming a subfolder, an empty name and the parent itself are refused alike,
  // since a name must be a single file in the download folder.
  for (const char* name : {"../escape", "a/b", "", ".."}) {
    SCOPED_TRACE(name);
    ServerRequest got;
    // Preset to success, so a callback that never came would fail the check.
    got.result = HttpRequestCallback::Success;
    server->DownloadAssetbundle(url, name, [&](const ServerRequest& r) { got = r; }, {});
    EXPECT_EQ(got.result, HttpRequestCallback::Error);
    EXPECT_TRUE(got.file.empty());
  }
  // Where "../escape" would have landed, counted from the Bundles folder.
  EXPECT_FALSE(std::filesystem::exists(folder / "escape"));

  // The download folder's place is taken by a file: the write fails and says so.
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of the statement, leaving a plain file where the
  // directory should go. This works only while no Bundles directory exists, so the refused names
  // above must not have created one.
  std::ofstream(folder / "Bundles") << "in the way";
  ServerRequest got;
  server->DownloadAssetbundle(url, "x.bundle", [&](const ServerRequest& r) { got = r; }, {});
  EXPECT_EQ(got.result, HttpRequestCallback::Error);
  EXPECT_FALSE(got.error.empty());
}

// --- The libcurl transport against a local server -------------------------------------------

#ifdef TUMBLE_HAVE_CURL

namespace VelmoFramework {
// Builds a client with loopbackHttp_ switched on, which lets it speak plain HTTP to 127.0.0.1. A
// client built the ordinary way refuses that, as the last test shows.
struct CurlHttpClientTestAccess {
  static std::unique_ptr<CurlHttpClient> Loopback(CurlHttpClient::Options options) {
    auto client = std::make_unique<CurlHttpClient>(options);
    client->loopbackHttp_ = true;
    return client;
  }
};
}  // namespace VelmoFramework

namespace {

// Serves one scripted reply per connection on 127.0.0.1, on its own thread. It stops by
// itself when the script is used up or after a few seconds, whichever comes first.
class LoopbackServer {
 public:
  struct Reply {
    std::string raw;  // the whole reply, head and body
    int delayMs = 0;  // before replying
  };

  // Without a length, the end of the body is marked only by the server closing the connection,
  // which it does after each reply.
  static Reply Http(int status, const std::string& body, bool withLength = true) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n";
    if (withLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return {head + "\r\n" + body, 0};
  }

  explicit LoopbackServer(std::vector<Reply> script) : script_(std::move(script)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port; getsockname below reads back which one it was. That
    // keeps parallel test runs from colliding.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // If a step fails, the constructor returns with port_ at 0 and no thread, and tests can check
    // port() for that. The destructor copes with this half-built state.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    port_ = ntohs(addr.sin_port);
    // Started last, when the socket is already listening. A client may connect as soon as the
    // constructor returns; the connection waits in the queue until Serve accepts it.
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    // Flag, join, close, in that order. The loops in the thread check the flag at short intervals,
    // and closing the socket earlier could leave the thread polling a descriptor that has been
    // reused.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  // The thread holds this and the object owns the socket, so a copy would share a descriptor that
  // both would close.
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int connections() const { return connections_; }
  // The requests as received; read after the transfer has finished.
  std::vector<std::string> requests() const {
    // Returns a copy made under the lock, because the serving thread may still be appending.
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  static constexpr int kLifetimeMs = 8000;
  // Bounds what is kept of one request, so a client that never stops sending can't grow the buffer
  // without end.
  static constexpr std::size_t kMaxRequestBytes = 64 * 1024;

  bool Waiting(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    // Also true when the peer has hung up or the socket has an error; the accept or recv that
    // follows then reports it. A timeout and a failed poll both give false.
    return ::poll(&p, 1, ms) > 0;
  }

  void Serve() {
    // One deadline for the whole run, not one per connection. ReadRequest is given the same one.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLifetimeMs);
    std::size_t next = 0;
    while (!stop_ && next < script_.size() && std::chrono::steady_clock::now() < end) {
      // The short wait returns to the loop condition about every 20 ms, so stop_ is noticed soon.
      if (!Waiting(fd_, 20)) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      ++connections_;
      const std::string request = ReadRequest(c, end);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored before the reply goes out, so a client that has received its reply will find its
        // request in the list.
        requests_.push_back(request);
      }
      const Reply& reply = script_[next++];
      const auto replyAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delayMs);
      // Sleeps in small slices, so a long scripted delay doesn't hold up the destructor.
      while (!stop_ && std::chrono::steady_clock::now() < replyAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      for (std::size_t sent = 0; !stop_ && sent < reply.raw.size();) {
        // A client that timed out may have closed its end. MSG_NOSIGNAL turns that into an error
        // return instead of a SIGPIPE, which would end the test process. A send may also take only
        // part of the data, hence the loop.
        const ssize_t n = ::send(c, reply.raw.data() + sent, reply.raw.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(c);
    }
  }

  // The head, then as many body bytes as its Content-Length names.
  std::string ReadRequest(int c, std::chrono::steady_clock::time_point end) {
    std::string in;
    // npos means the head is not complete yet; afterwards this is the total number of bytes to
    // expect.
    std::size_t want = std::string::npos;
    char buf[4096];
    while (!stop_ && in.size() < kMaxRequestBytes && std::chrono::steady_clock::now() < end) {
      if (want != std::string::npos && in.size() >= want) break;
      if (!Waiting(c, 20)) continue;
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      // Zero means the client closed its side, a negative value an error. Either way, what has
      // arrived so far is returned.
      if (n <= 0) break;
      in.append(buf, static_cast<std::size_t>(n));
      const std::size_t headEnd = in.find("\r\n\r\n");
      if (headEnd != std::string::npos && want == std::string::npos) {
        std::size_t length = 0;
        const std::size_t at = in.find("Content-Length: ");
        // 16 is the length of the searched text, so the substring starts at the digits, and stoul
        // stops at the line end.
        if (at != std::string::npos && at < headEnd) length = std::stoul(in.substr(at + 16));
        // The 4 covers the blank line after the head. A request without a length, such as a GET,
        // is therefore complete as soon as its head is.
        want = headEnd + 4 + length;
      }
    }
    return in;
  }

  std::vector<Reply> script_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  // Declared last, so the members the thread uses are initialised before it.
  std::thread thread_;
};

// Polls until the transfer ends; bounded, never a busy wait.
const HttpResponse& Drive(HttpTransfer& t) {
  // Up to 5000 rounds of 2 ms, so about ten seconds at least before giving up. The response is
  // then returned as it stands. The reference belongs to the transfer, which must outlive its use.
  for (int i = 0; i < 5000 && !t.Poll(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return t.Response();
}

CurlHttpClient::Options Quick() {
  // Both limits are well below the server's lifetime of 8 seconds, so the client gives up first.
  CurlHttpClient::Options o;
  o.connectTimeoutMs = 2000;
  o.totalTimeoutMs = 3000;
  return o;
}

// The default cap is 1u << 20, or 1048576 bytes, far more than the scripted replies need.
HttpRequest GetOf(std::string url, std::size_t maxBytes = 1u << 20) {
  HttpRequest r;
  r.url = std::move(url);
  r.maxBytes = maxBytes;
  return r;
}

}  // namespace

TEST(CurlTransport, ReadsABodyAndReportsHttpErrorStatuses) {
  // Replies are used up in connection order, so the first request gets the 200 and the second the
  // 404.
  LoopbackServer server({LoopbackServer::Http(200, "{\"ok\": 1}"), LoopbackServer::Http(404, "gone")});
  ASSERT_GT(server.port(), 0);
  auto client = CurlHttpClientTestAccess::Loopback(Quick());

  auto first = client->Start(GetOf(server.Url("/Adc/sandbox_android.json")));
  const HttpResponse& ok = Drive(*first);
  EXPECT_TRUE(ok.ok()) << ok.error;
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "{\"ok\": 1}");
  EXPECT_EQ(first->Progress(), 1.0f);

  auto second = client->Start(GetOf(server.Url("/missing")));
  const HttpResponse& missing = Drive(*second);
  EXPECT_EQ(missing.failure, HttpFailure::Status);
  EXPECT_EQ(missing.status, 404);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // A prefix test on the request line, which pins the method, the path and the protocol version.
  EXPECT_EQ(requests[0].rfind("GET /Adc/sandbox_android.json HTTP/1.1\r\n", 0), 0u);
}

TEST(CurlTransport, ASlowServerTimesOut) {
  LoopbackServer::Reply slow = LoopbackServer::Http(200, "late");
  // The reply is held back for 1500 ms against a total limit of 200 ms, a margin wide enough for a
  // slow machine. The server's destructor cuts the rest of the delay short.
  slow.delayMs = 1500;
  LoopbackServer server({slow});
  CurlHttpClient::Options o = Quick();
  o.totalTimeoutMs = 200;
  auto client = CurlHttpClientTestAccess::Loopback(o);
  auto t = client->Start(GetOf(server.Url("/slow")));
  const HttpResponse& r = Drive(*t);
  EXPECT_EQ(r.failure, HttpFailure::Timeout) << r.error;
  EXPECT_TRUE(r.body.empty());
}

TEST(CurlTransport, RepliesOverTheCapFailWithOrWithoutALength) {
  const std::string big(5000, 'x');
  // Both bodies are 5000 bytes against a cap of 4096. The first announces its size in the head;
  // the second doesn't, so its excess shows only while the bytes arrive.
  LoopbackServer server({LoopbackServer::Http(200, big), LoopbackServer::Http(200, big, false)});
  auto client = CurlHttpClientTestAccess::Loopback(Quick());
  for (const char* path : {"/sized", "/streamed"}) {
    SCOPED_TRACE(path);
    auto t = client->Start(GetOf(server.Url(path), 4096));
    const HttpResponse& r = Drive(*t);
    EXPECT_EQ(r.failure, HttpFailure::TooLarge) << r.error;
    // What was received before the cap was hit is not handed over.
    EXPECT_TRUE(r.body.empty());
  }
}

TEST(CurlTransport, NoOneListeningIsAConnectionFailure) {
  int port = 0;
  {
    // With an empty script the server answers nothing; it is there to obtain a port number. Once
    // the block ends the socket is closed, and nothing listens on that port.
    LoopbackServer gone({});
    port = gone.port();
  }
  auto client = CurlHttpClientTestAccess::Loopback(Quick());
  auto t = client->Start(GetOf("http://127.0.0.1:" + std::to_string(port) + "/"));
  EXPECT_EQ(Drive(*t).failure, HttpFailure::Connection);
}

TEST(CurlTransport, AFormIsPostedUrlEncoded) {
  LoopbackServer server({LoopbackServer::Http(200, "")});
  auto client = CurlHttpClientTestAccess::Loopback(Quick());
  HttpRequest post = GetOf(server.Url("/upload"));
  post.method = HttpMethod::PostForm;
  // The space and the ampersand would break the form if sent as they are. They travel as %20 and
  // %26, and the fields keep their order.
  post.form = {{"name", "a b&c"}, {"n", "1"}};
  auto t = client->Start(post);
  EXPECT_TRUE(Drive(*t).ok());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("POST /upload HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(requests[0].find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
  // Skips the four characters of the blank line to compare the body alone.
  EXPECT_EQ(requests[0].substr(requests[0].find("\r\n\r\n") + 4), "name=a%20b%26c&n=1");
}

TEST(CurlTransport, TheRealClientNeverSpeaksPlainHttpAndTheTestOneOnlyToLoopback) {
  // A server really is listening, so the refusal below can't be mistaken for a failed connection,
  // and its count of 0 shows that no connection was opened.
  LoopbackServer server({LoopbackServer::Http(200, "should not be fetched")});
  CurlHttpClient client(Quick());
  auto t = client.Start(GetOf(server.Url("/config")));
  const HttpResponse& r = Drive(*t);
  EXPECT_EQ(r.failure, HttpFailure::Refused) << r.error;
  EXPECT_EQ(server.connections(), 0);

  auto loopback = CurlHttpClientTestAccess::Loopback(Quick());
  // Even the test client takes only plain HTTP to the literal loopback address: the name
  // localhost, the https scheme and another host are each refused.
  for (const char* url : {"http://localhost:1/", "https://127.0.0.1:1/", "http://10.0.0.1:80/"}) {
    auto refused = loopback->Start(GetOf(url));
    EXPECT_EQ(Drive(*refused).failure, HttpFailure::Refused) << url;
  }
}

#endif  // TUMBLE_HAVE_CURL
