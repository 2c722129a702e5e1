/*
 * Carries out HTTP requests through libcurl without blocking the caller. Start checks the request,
 * sets the options on a fresh easy handle and attaches it to a multi handle of its own, both owned
 * by the returned transfer. Data moves only while Poll is called: curl hands the reply to Write in
 * pieces, and its final message goes through Complete to Finish, which fixes the response. Start's
 * own failures come back as finished transfers, so the caller reads every outcome from the
 * response and never gets null.
 */
#include "framework/CurlHttpClient.hpp"

#ifdef TUMBLE_HAVE_CURL

#include <curl/curl.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace VelmoFramework {

namespace {

void GlobalInit() {
  // The function-local static runs the global set-up once per process, on the first client built
  // and so before Start makes a handle.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)ready;
}

std::unique_ptr<HttpTransfer> Failed(HttpFailure failure, std::string why) {
  HttpResponse r;
  r.failure = failure;
  r.error = std::move(why);
  return std::make_unique<FinishedTransfer>(std::move(r));
}

// Owns both curl handles. Curl keeps pointers to this object and its error buffer, so it must stay
// at one address while attached.
class CurlTransfer final : public HttpTransfer {
 public:
  CurlTransfer(CURL* easy, CURLM* multi, std::size_t maxBytes) : easy_(easy), multi_(multi), maxBytes_(maxBytes) {
    errorText_[0] = '\0';
  }
  // The easy handle has to leave the multi handle before either is freed. Destroying an unfinished
  // transfer abandons it.
  ~CurlTransfer() override {
    curl_multi_remove_handle(multi_, easy_);
    curl_multi_cleanup(multi_);
    curl_easy_cleanup(easy_);
  }
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Called once the options are set; false when curl refuses them.
  bool Attach() {
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::Write);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    return curl_multi_add_handle(multi_, easy_) == CURLM_OK;
  }

  bool Poll() override {
    if (done_) return true;
    int running = 0;
    // Does the work that is ready and returns at once. The running count is not used, because the
    // result code comes only with the DONE message below.
    const CURLMcode mc = curl_multi_perform(multi_, &running);
    if (mc != CURLM_OK) {
      Finish(HttpFailure::Connection, curl_multi_strerror(mc));
      return true;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) Complete(msg->data.result);
    }
    return done_;
  }

  float Progress() const override {
    if (done_) return 1.0f;
    curl_off_t got = 0, total = -1;
    curl_easy_getinfo(easy_, CURLINFO_SIZE_DOWNLOAD_T, &got);
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    // The total is -1 while the length is unknown, so such a reply stays at 0 until it finishes.
    // With 250 of 1000 bytes in, the result is 0.25.
    if (total <= 0) return 0.0f;
    return std::clamp(static_cast<float>(static_cast<double>(got) / static_cast<double>(total)), 0.0f, 1.0f);
  }

  const HttpResponse& Response() const override { return response_; }

 private:
  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    const std::size_t bytes = size * count;
    // With a cap of 1000 and 900 bytes held, a piece of 200 is refused whole. Curl then reports a
    // plain write error, so tooLarge_ keeps the real reason for Complete.
    if (t->response_.body.size() + bytes > t->maxBytes_) {
      t->tooLarge_ = true;
      return 0;  // stops the transfer
    }
    t->response_.body.append(data, bytes);
    return bytes;
  }

  void Finish(HttpFailure failure, std::string why) {
    done_ = true;
    response_.failure = failure;
    response_.error = std::move(why);
    // A partial body is dropped, but the body of an HTTP error reply is kept for the caller to
    // read.
    if (failure != HttpFailure::None && failure != HttpFailure::Status) response_.body.clear();
  }

  void Complete(CURLcode rc) {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    response_.status = status;
    if (rc == CURLE_OK) {
      // Curl counts any complete reply as a success, so a 404 arrives here with CURLE_OK and is
      // turned into a failure by its status.
      if (status >= 400) Finish(HttpFailure::Status, "HTTP status " + std::to_string(status));
      else Finish(HttpFailure::None, {});
      return;
    }
    std::string why = curl_easy_strerror(rc);
    if (errorText_[0] != '\0') why += std::string(": ") + errorText_;
    // Tested first, because a transfer stopped by Write would otherwise be reported as a
    // connection failure.
    if (tooLarge_ || rc == CURLE_FILESIZE_EXCEEDED) {
      Finish(HttpFailure::TooLarge, "the reply is larger than " + std::to_string(maxBytes_) + " bytes");
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
      Finish(HttpFailure::Timeout, why);
    } else if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
      Finish(HttpFailure::Refused, why);
    } else {
      Finish(HttpFailure::Connection, why);
    }
  }

  CURL* easy_;
  CURLM* multi_;
  std::size_t maxBytes_;
  HttpResponse response_;
  bool done_ = false;
  bool tooLarge_ = false;
  char errorText_[CURL_ERROR_SIZE];
};

std::string Escape(CURL* easy, std::string_view s) {
  char* e = curl_easy_escape(easy, s.data(), static_cast<int>(s.size()));
  std::string out = e ? e : "";
  curl_free(e);
  return out;
}

}  // namespace

CurlHttpClient::CurlHttpClient(Options options) : options_(options) { GlobalInit(); }

std::unique_ptr<HttpTransfer> CurlHttpClient::Start(const HttpRequest& request) {
  constexpr std::string_view kLoopback = "http://127.0.0.1:";
  // The prefix ends in a colon, so a URL without an explicit port is refused too.
  if (loopbackHttp_ && request.url.compare(0, kLoopback.size(), kLoopback) != 0) {
    return Failed(HttpFailure::Refused, "a loopback client only reaches 127.0.0.1");
  }
  CURL* easy = curl_easy_init();
  CURLM* multi = easy ? curl_multi_init() : nullptr;
  // One test covers both handles, since multi stays null when easy failed. No transfer owns them
  // yet, so easy is freed by hand.
  if (!multi) {
    if (easy) curl_easy_cleanup(easy);
    return Failed(HttpFailure::Connection, "cannot start an HTTP transfer");
  }
  // From here on the transfer frees both handles, whichever way Start returns.
  auto transfer = std::make_unique<CurlTransfer>(easy, multi, request.maxBytes);

  const char* protocols = loopbackHttp_ ? "http" : "https";
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  // Keeps curl from using signals for its timeouts, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options_.totalTimeoutMs);
  // Lets curl refuse a reply by its announced length; Write counts the bytes that really arrive.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tumble");
  if (loopbackHttp_) {
    // Never through a proxy from the environment, never onwards.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  } else {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options_.maxRedirects);
  }
  if (request.method == HttpMethod::PostForm) {
    std::string body;
    for (const auto& [name, value] : request.form) {
      // Each pair adds at least "=", so a non-empty body means a pair came before. The pairs id, 7
      // and q, "a b" give "id=7&q=a%20b".
      if (!body.empty()) body += '&';
      body += Escape(easy, name) + "=" + Escape(easy, value);
    }
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The size must be set before the copy, which reads that many bytes at once. Copying is needed
    // because body ends with this block.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }
  if (!transfer->Attach()) return Failed(HttpFailure::Connection, "cannot start an HTTP transfer");
  return transfer;
}

}  // namespace VelmoFramework

#endif  // TUMBLE_HAVE_CURL
