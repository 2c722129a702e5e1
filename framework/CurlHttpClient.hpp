#pragma once
// The libcurl transport: HTTPS only (redirects included), with connection and whole-request
// time limits and the request's reply size cap. Each transfer drives its own handle without
// blocking, so polling it from the frame loop never stalls a frame. Present when the build
// links libcurl (TUMBLE_HAVE_CURL).
#ifdef TUMBLE_HAVE_CURL

#include <memory>

#include "framework/HttpClient.hpp"

namespace VelmoFramework {

struct CurlHttpClientTestAccess;

class CurlHttpClient : public HttpClient {
 public:
  struct Options {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    long maxRedirects = 3;
  };

  CurlHttpClient() : CurlHttpClient(Options{}) {}
  explicit CurlHttpClient(Options options);
  std::unique_ptr<HttpTransfer> Start(const HttpRequest& request) override;

  const Options& options() const { return options_; }

 private:
  // Tests alone may turn on plain HTTP, and then only to 127.0.0.1 with no proxy.
  friend struct CurlHttpClientTestAccess;
  Options options_;
  bool loopbackHttp_ = false;
};

}  // namespace VelmoFramework

#endif  // TUMBLE_HAVE_CURL
