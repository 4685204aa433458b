#include "transport/srt/srt_host_lookup.h"

#include "platform/module/keep_module_loaded.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>
#include <mutex>
#include <thread>

namespace osmivane::srt {

// What the lookup thread hands back; it outlives an abandoning owner.
struct SrtHostLookup::Result {
  std::mutex mutex;
  bool done = false;
  bool found = false;
  sockaddr_storage address{};
  socklen_t length = 0;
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
  if (host.empty()) {
    mState = State::kFailed;
    return;
  }
  auto result = std::make_shared<Result>();
  std::thread([result, host, service = std::to_string(port)] {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    std::lock_guard lock(result->mutex);
    if (status == 0 && list != nullptr && list->ai_addrlen <= sizeof result->address) {
      std::memcpy(&result->address, list->ai_addr, list->ai_addrlen);
      result->length = list->ai_addrlen;
      result->found = true;
    }
    if (list != nullptr) freeaddrinfo(list);
    result->done = true;
  }).detach();
  mResult = std::move(result);
  mState = State::kPending;
}

SrtHostLookup::State SrtHostLookup::Poll() {
  if (mState != State::kPending) return mState;
  std::lock_guard lock(mResult->mutex);
  if (!mResult->done) return mState;
  mState = mResult->found ? State::kFound : State::kFailed;
  mAddress = mResult->address;
  mAddressLength = mResult->length;
  return mState;
}

void SrtHostLookup::Abandon() {
  if (mState == State::kPending) {
    std::lock_guard lock(mResult->mutex);
    // The lookup thread must be able to return into this module once we stop waiting.
    if (!mResult->done) platform::KeepModuleLoaded();
  }
  mResult.reset();
  mState = State::kIdle;
}

}  // namespace osmivane::srt
