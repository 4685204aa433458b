/*
 * Resolves a host without blocking its caller. Begin settles numeric and empty hosts itself and
 * gives names to a detached thread; Poll then copies the outcome once that thread has set done.
 * Both sides hold the Result through a shared_ptr, so either may let go first.
 */
#include "transport/srt/srt_host_lookup.h"

#include <mutex>
#include <thread>

#include "platform/module/keep_module_loaded.h"
#include "transport/srt/peer_address.h"

namespace osmivane::srt {

// What the lookup thread hands back; it outlives an abandoning owner.
struct SrtHostLookup::Result {
  std::mutex mutex;
  bool done = false;
  bool found = false;
  PeerAddress address;
};

void SrtHostLookup::Take(const PeerAddress& address) {
  mAddress = address.address;
  mAddressLength = static_cast<socklen_t>(address.length);
}

SrtHostLookup::SrtHostLookup() = default;
SrtHostLookup::~SrtHostLookup() { Abandon(); }

void SrtHostLookup::Begin(const std::string& host, int port) {
  Abandon();
  PeerAddress numeric;
  if (NumericPeerAddress(host, port, numeric)) {
    Take(numeric);
    mState = State::kFound;
    return;
  }
  if (host.empty()) {
    mState = State::kFailed;
    return;
  }
  auto result = std::make_shared<Result>();
  // Captures copies and never `this`, since the owner may be gone before the lookup ends.
  std::thread([result, host, port] {
    PeerAddress found;
    bool lookedUp = false;
    const bool ok = ResolvePeerAddress(host, port, found, lookedUp);
    std::lock_guard lock(result->mutex);
    result->found = ok;
    result->address = found;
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
  // Runs after a failure too; the address means something only in kFound.
  Take(mResult->address);
  return mState;
}

void SrtHostLookup::Abandon() {
  if (mState == State::kPending) {
    std::lock_guard lock(mResult->mutex);
    // The unfinished thread still runs this module's code, which must therefore stay loaded.
    if (!mResult->done) platform::KeepModuleLoaded();
  }
  mResult.reset();
  mState = State::kIdle;
}

}  // namespace osmivane::srt
