#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests of the HTTP client and
// of the update check, plain or over TLS, that hands each connection to a
// scripted responder once it has read the request head. One connection at a time, on a thread of its own; the
// destructor stops a responder that is still stalling or dripping.

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace osmivane::test {

// A certificate and its key in PEM files, made with the openssl tool; the
// certificate is its own authority.
struct TestCertificate {
  std::filesystem::path certificate;
  std::filesystem::path key;
  // Makes one in `folder` for the subject alternative name `altName`; false
  // when the openssl tool failed.
  bool Make(const std::filesystem::path& folder, const std::string& name,
            const std::string& altName = "IP:127.0.0.1");
};

class ServerConnection {
 public:
  // False once the peer is gone or the server stops.
  virtual bool Send(std::string_view bytes) = 0;
  // Waits, cut short when the server stops; false then.
  virtual bool Pause(std::chrono::milliseconds duration) = 0;

 protected:
  ~ServerConnection() = default;
};

using Responder = std::function<void(ServerConnection&)>;

// A complete response with a Content-Length header; `extraHeaders` are whole lines with CR LF.
Responder Reply(int status, std::string body, std::string extraHeaders = "");

class TestHttpServer {
 public:
  // With `tls` null the server speaks plain HTTP.
  explicit TestHttpServer(Responder responder, const TestCertificate* tls = nullptr);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  bool Listening() const { return mListener >= 0 && (!mTlsWanted || mTls != nullptr); }
  // "http://127.0.0.1:PORT" + path, or https for a TLS server.
  std::string Url(std::string_view path) const;
  // The request heads received so far, one per connection.
  std::vector<std::string> Requests() const;

 private:
  class Connection;
  void Run();
  void Serve(int socket);
  bool Pause(std::chrono::milliseconds duration);

  Responder mResponder;
  bool mTlsWanted = false;
  SSL_CTX* mTls = nullptr;
  int mListener = -1;
  uint16_t mPort = 0;
  int mWake[2] = {-1, -1};
  mutable std::mutex mMutex;
  std::condition_variable mStopped;
  bool mStopping = false;
  std::vector<std::string> mRequests;
  std::thread mThread;
};

}  // namespace osmivane::test
