#pragma once
// The HTTP transport behind the config-server client: one request per transfer, advanced
// without blocking from the frame loop. The client's policy (which addresses, how large a
// reply) is decided above it, by ServerMgr.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VelmoFramework {

enum class HttpMethod { Get, PostForm };

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  // Sent URL-encoded as the body of a PostForm.
  std::vector<std::pair<std::string, std::string>> form;
  // A longer reply fails as TooLarge.
  std::size_t maxBytes = 1u << 20;
};

enum class HttpFailure {
  None,
  Refused,     // never sent: the address or protocol is not allowed
  Connection,  // name lookup, connection, TLS or a broken transfer
  Timeout,
  TooLarge,
  Status,  // the server answered with an HTTP error status
};

struct HttpResponse {
  HttpFailure failure = HttpFailure::None;
  long status = 0;
  std::string body;
  std::string error;  // what went wrong, for the log; empty on success

  bool ok() const { return failure == HttpFailure::None; }
};

class HttpTransfer {
 public:
  virtual ~HttpTransfer() = default;
  // Moves the transfer on without waiting; true once it has finished.
  virtual bool Poll() = 0;
  // Share of the reply received, 0 to 1 (0 while the size is unknown).
  virtual float Progress() const = 0;
  // Complete once Poll has returned true.
  virtual const HttpResponse& Response() const = 0;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Never null: a request that cannot start finishes at its first Poll with the reason.
  virtual std::unique_ptr<HttpTransfer> Start(const HttpRequest& request) = 0;
};

// A transfer that is over before it began.
class FinishedTransfer : public HttpTransfer {
 public:
  explicit FinishedTransfer(HttpResponse response) : response_(std::move(response)) {}
  bool Poll() override { return true; }
  float Progress() const override { return 1.0f; }
  const HttpResponse& Response() const override { return response_; }

 private:
  HttpResponse response_;
};

}  // namespace VelmoFramework
