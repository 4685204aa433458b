#include "transport/srt/srt_host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>

namespace osmivane::srt {

// Everything the resolver reads and writes while it works; it must stay put
// until the lookup is complete or cancelled.
struct SrtHostLookup::Request {
  std::string name;
  std::string service;
  addrinfo hints{};
  gaicb block{};
  gaicb* list[1] = {&block};
};

namespace {

bool ParseNumeric(const std::string& host, int port, sockaddr_storage& out, socklen_t& length) {
  std::memset(&out, 0, sizeof out);
  sockaddr_in v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<uint16_t>(port));
    std::memcpy(&out, &v4, sizeof v4);
    length = sizeof v4;
    return true;
  }
  sockaddr_in6 v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<uint16_t>(port));
    std::memcpy(&out, &v6, sizeof v6);
    length = sizeof v6;
    return true;
  }
  return false;
}

}  // namespace

SrtHostLookup::SrtHostLookup() = default;
SrtHostLookup::~SrtHostLookup() { Abandon(); }

void SrtHostLookup::Begin(const std::string& host, int port) {
  Abandon();
  if (ParseNumeric(host, port, mAddress, mAddressLength)) {
    mState = State::kFound;
    return;
  }
  auto request = std::make_unique<Request>();
  request->name = host;
  request->service = std::to_string(port);
  request->hints.ai_family = AF_INET;
  request->hints.ai_socktype = SOCK_DGRAM;
  request->hints.ai_flags = AI_NUMERICSERV;
  request->block.ar_name = request->name.c_str();
  request->block.ar_service = request->service.c_str();
  request->block.ar_request = &request->hints;
  if (host.empty() || getaddrinfo_a(GAI_NOWAIT, request->list, 1, nullptr) != 0) {
    mState = State::kFailed;
    return;
  }
  mRequest = std::move(request);
  mState = State::kPending;
}

SrtHostLookup::State SrtHostLookup::Poll() {
  if (mState != State::kPending) return mState;
  const int status = gai_error(&mRequest->block);
  if (status == EAI_INPROGRESS) return mState;
  addrinfo* result = mRequest->block.ar_result;
  mState = State::kFailed;
  if (status == 0 && result != nullptr && result->ai_addrlen <= sizeof mAddress) {
    std::memcpy(&mAddress, result->ai_addr, result->ai_addrlen);
    mAddressLength = result->ai_addrlen;
    mState = State::kFound;
  }
  if (result != nullptr) freeaddrinfo(result);
  mRequest.reset();
  return mState;
}

void SrtHostLookup::Abandon() {
  if (mRequest) {
    const int cancelled = gai_cancel(&mRequest->block);
    if (cancelled == EAI_NOTCANCELED) {
      // The resolver's thread is still on it and will write into the
      // request when it is done: leave it to that thread rather than wait.
      // A few bytes per lookup abandoned mid-flight.
      (void)mRequest.release();
    } else {
      if (gai_error(&mRequest->block) == 0 && mRequest->block.ar_result) freeaddrinfo(mRequest->block.ar_result);
      mRequest.reset();
    }
  }
  mState = State::kIdle;
}

}  // namespace osmivane::srt
