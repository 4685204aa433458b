/*
 * Runs the accept loop, the request-head reader and the canned replies of the test server, over
 * plain sockets or OpenSSL. The constructor binds a loopback listener, opens a wake pipe and
 * starts the thread. Run polls listener and pipe and passes each accepted socket to Serve, which
 * does any TLS handshake, records the head and calls the responder. One mutex guards the stop flag
 * and the request list, which the test's thread shares with the server's. The destructor wakes the
 * thread through the condition variable and the pipe, and joins it before closing anything.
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

// Both paths are set before the tool runs, so they are filled in even on failure: the name "a"
// gives a.pem and a.key. The key has no passphrase (-nodes), so it loads without a prompt.
bool TestCertificate::Make(const std::filesystem::path& folder, const std::string& name,
                           const std::string& altName) {
  certificate = folder / (name + ".pem");
  key = folder / (name + ".key");
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj /CN=osmivane-test -addext subjectAltName=" + altName + " -keyout '" +
      key.string() + "' -out '" + certificate.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

Responder Reply(int status, std::string body, std::string extraHeaders) {
  // Captures copies, since the responder runs later on the server's thread, when the arguments of
  // Reply are gone.
  return [=](ServerConnection& connection) {
    connection.Send("HTTP/1.1 " + std::to_string(status) + " " + ReasonFor(status) +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders +
                    "Connection: close\r\n\r\n" + body);
  };
}

class TestHttpServer::Connection final : public ServerConnection {
 public:
  Connection(TestHttpServer& server, int socket, SSL* tls) : server_(server), socket_(socket), tls_(tls) {}

  bool Send(std::string_view bytes) override {
    // One call may take only part of the bytes, so the loop carries on from where the last one
    // stopped.
    while (!bytes.empty()) {
      const int n = tls_ ? SSL_write(tls_, bytes.data(), static_cast<int>(bytes.size()))
                         : static_cast<int>(::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL));
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  bool Pause(std::chrono::milliseconds duration) override { return server_.Pause(duration); }

  // Reads up to the blank line that ends the head; empty when the peer
  // closed first or sent too much.
  std::string ReadHead() {
    std::string head;
    char buffer[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
      const int n = tls_ ? SSL_read(tls_, buffer, sizeof buffer)
                         : static_cast<int>(::recv(socket_, buffer, sizeof buffer, 0));
      // A closed peer, an error and the receive timeout set in Run all end here, and a partial
      // head is dropped.
      if (n <= 0) return {};
      head.append(buffer, static_cast<size_t>(n));
    }
    return head;
  }

 private:
  TestHttpServer& server_;
  int socket_;
  SSL* tls_;
};

TestHttpServer::TestHttpServer(Responder responder, const TestCertificate* tls)
    : responder_(std::move(responder)), tlsWanted_(tls != nullptr) {
  std::signal(SIGPIPE, SIG_IGN);  // a TLS write to a client that left must fail, not kill the test
  if (tls) {
    tls_ = SSL_CTX_new(TLS_server_method());
    if (tls_ && (SSL_CTX_use_certificate_file(tls_, tls->certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
                 SSL_CTX_use_PrivateKey_file(tls_, tls->key.c_str(), SSL_FILETYPE_PEM) != 1)) {
      // With tls_ null again while tlsWanted_ stays true, Listening() reports false.
      SSL_CTX_free(tls_);
      tls_ = nullptr;
    }
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port was left at 0, so the kernel picks a free one and getsockname writes it back into the
  // address.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(wake_) != 0) {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    return;
  }
  port_ = ntohs(address.sin_port);
  // Started last, because the thread reads listener_, wake_ and tls_ without the lock.
  thread_ = std::thread([this] { Run(); });
}

TestHttpServer::~TestHttpServer() {
  {
    // Set under the mutex, so that a Pause between its check and its sleep cannot miss the
    // notification.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  // Ends the poll in Run, which has no timeout of its own.
  if (wake_[1] >= 0) (void)::write(wake_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  for (int fd : {listener_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
  if (tls_) SSL_CTX_free(tls_);
}

std::string TestHttpServer::Url(std::string_view path) const {
  return std::string(tlsWanted_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> TestHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool TestHttpServer::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // wait_for returns the predicate's value, so a full wait gives true and a stop gives false. The
  // lock is released while waiting, so Requests() is not held up.
  return !stopped_.wait_for(lock, duration, [this] { return stopping_; });
}

void TestHttpServer::Run() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // Checked before the listener, so a stop wins over a client that is still waiting to be
    // accepted.
    if (fds[1].revents != 0) return;
    const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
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
  if (tls_) {
    tls = SSL_new(tls_);
    SSL_set_fd(tls, socket);
    if (SSL_accept(tls) != 1) {
      SSL_free(tls);
      std::lock_guard lock(mutex_);
      requests_.push_back("");  // a connection whose handshake failed
      return;
    }
  }
  Connection connection(*this, socket, tls);
  const std::string head = connection.ReadHead();
  {
    // Recorded before the responder runs, so a client that has its reply also finds its request in
    // Requests(). The lock must be gone by then, since Pause takes the same mutex.
    std::lock_guard lock(mutex_);
    requests_.push_back(head);
  }
  if (!head.empty()) responder_(connection);
  if (tls) {
    // Sends the TLS closing alert while the socket is still open; Run closes it after Serve
    // returns.
    SSL_shutdown(tls);
    SSL_free(tls);
  }
}

}  // namespace osmivane::test
