/*
 * Answers HTTP requests on a loopback port, one connection after another on a single thread: read
 * the head, record it, let the responder write the answer, close. The constructor has the socket
 * listening before that thread starts, so a URL can be used once Listening() is true. The test's
 * threads and the server thread share the request list and the stopping flag under one mutex.
 * Stopping has to reach two waits: the condition variable ends a responder's Pause, and a byte in
 * the wake pipe ends the poll for new connections.
 */
#include "tests/support/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace osmivane::test {
namespace {

constexpr size_t kMaxRequestHead = 16384;

std::string ReasonFor(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
  }
}

}  // namespace

bool TestCertificate::Make(const std::filesystem::path& folder, const std::string& name,
                           const std::string& altName) {
  certificate = folder / (name + ".pem");
  key = folder / (name + ".key");
  // -nodes leaves the key unencrypted, so loading it asks for no passphrase. altName goes in
  // unquoted and must be a single shell word.
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj /CN=osmivane-test -addext subjectAltName=" + altName + " -keyout '" +
      key.string() + "' -out '" + certificate.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

Responder Reply(int status, std::string body, std::string extraHeaders) {
  // Captures by copy: the responder outlives the arguments and may answer several connections.
  return [=](ServerConnection& connection) {
    connection.Send("HTTP/1.1 " + std::to_string(status) + " " + ReasonFor(status) +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders +
                    "Connection: close\r\n\r\n" + body);
  };
}

class TestHttpServer::Connection final : public ServerConnection {
 public:
  Connection(TestHttpServer& server, int socket, SSL* tls) : mServer(server), mSocket(socket), mTls(tls) {}

  bool Send(std::string_view bytes) override {
    // One call may take only part of the bytes: if 4 of 10 go out, the loop sends the remaining 6.
    // An empty view succeeds without touching the socket.
    while (!bytes.empty()) {
      const int n = mTls ? SSL_write(mTls, bytes.data(), static_cast<int>(bytes.size()))
                         : static_cast<int>(::send(mSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL));
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  bool Pause(std::chrono::milliseconds duration) override { return mServer.Pause(duration); }

  // Reads up to the blank line that ends the head; empty when the peer
  // closed first or sent too much.
  std::string ReadHead() {
    std::string head;
    char buffer[1024];
    // The whole head is searched after each read because the blank line may arrive split over two.
    // Body bytes that come in the same read stay in the result.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
      const int n = mTls ? SSL_read(mTls, buffer, sizeof buffer)
                         : static_cast<int>(::recv(mSocket, buffer, sizeof buffer, 0));
      if (n <= 0) return {};
      head.append(buffer, static_cast<size_t>(n));
    }
    return head;
  }

 private:
  TestHttpServer& mServer;
  int mSocket;
  SSL* mTls;
};

TestHttpServer::TestHttpServer(Responder responder, const TestCertificate* tls)
    : mResponder(std::move(responder)), mTlsWanted(tls != nullptr) {
  std::signal(SIGPIPE, SIG_IGN);  // a TLS write to a client that left must fail, not kill the test
  if (tls) {
    mTls = SSL_CTX_new(TLS_server_method());
    // On failure mTls stays null while mTlsWanted is true, which makes Listening() false.
    if (mTls && (SSL_CTX_use_certificate_file(mTls, tls->certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
                 SSL_CTX_use_PrivateKey_file(mTls, tls->key.c_str(), SSL_FILETYPE_PEM) != 1)) {
      SSL_CTX_free(mTls);
      mTls = nullptr;
    }
  }
  mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still 0 here, so the kernel picks a free one; getsockname then writes it into
  // address.
  if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(mListener, 8) != 0 ||
      ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(mWake) != 0) {
    if (mListener >= 0) ::close(mListener);
    mListener = -1;
    return;
  }
  mPort = ntohs(address.sin_port);
  // Started last, since Run reads the listener, pipe and TLS context without the lock.
  mThread = std::thread([this] { Run(); });
}

TestHttpServer::~TestHttpServer() {
  {
    std::lock_guard lock(mMutex);
    mStopping = true;
  }
  mStopped.notify_all();
  // Run never reads this byte, so the pipe stays readable and the stop is noticed even if Run is
  // busy in Serve now.
  if (mWake[1] >= 0) (void)::write(mWake[1], "x", 1);
  // The thread must end before the descriptors and TLS context it uses are released.
  if (mThread.joinable()) mThread.join();
  for (int fd : {mListener, mWake[0], mWake[1]}) {
    if (fd >= 0) ::close(fd);
  }
  if (mTls) SSL_CTX_free(mTls);
}

std::string TestHttpServer::Url(std::string_view path) const {
  return std::string(mTlsWanted ? "https" : "http") + "://127.0.0.1:" + std::to_string(mPort) + std::string(path);
}

std::vector<std::string> TestHttpServer::Requests() const {
  std::lock_guard lock(mMutex);
  return mRequests;
}

bool TestHttpServer::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mMutex);
  // wait_for returns the flag: false after the full duration, so Pause gives true; if stopping is
  // already set, Pause gives false at once.
  return !mStopped.wait_for(lock, duration, [this] { return mStopping; });
}

void TestHttpServer::Run() {
  for (;;) {
    pollfd fds[2] = {{mListener, POLLIN, 0}, {mWake[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // Checked before accept, so a connection still queued at the stop is not served.
    if (fds[1].revents != 0) return;
    const int socket = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    // Neither side of a test may hang the suite on a silent peer.
    const timeval limit{5, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    Serve(socket);
    ::close(socket);
  }
}

void TestHttpServer::Serve(int socket) {
  SSL* tls = nullptr;
  if (mTls) {
    tls = SSL_new(mTls);
    SSL_set_fd(tls, socket);
    if (SSL_accept(tls) != 1) {
      SSL_free(tls);
      std::lock_guard lock(mMutex);
      mRequests.push_back("");  // a connection whose handshake failed
      return;
    }
  }
  Connection connection(*this, socket, tls);
  const std::string head = connection.ReadHead();
  {
    // Recorded before the responder runs, so a client that has its answer finds its request
    // listed. The lock is dropped first because the responder's Pause takes the same mutex.
    std::lock_guard lock(mMutex);
    mRequests.push_back(head);
  }
  if (!head.empty()) mResponder(connection);
  if (tls) {
    SSL_shutdown(tls);
    SSL_free(tls);
  }
}

}  // namespace osmivane::test
