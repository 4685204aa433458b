/*
 * Writes chosen values straight into the members of the NDI and SRT senders and receivers, through
 * one stateless TestSeam per namespace. Numbers and flags go in with store(), texts and track
 * lists under the object's own mutex.
 */
#pragma once
// Test seams of the four transports: set what each publishes (status,
// counts, texts, the stream's tracks) without a thread or a socket, so that
// the editor's builders can be read over every state.

#include <string>
#include <utility>
#include <vector>

#include "transport/ndi/ndi_receiver.h"
#include "transport/ndi/ndi_sender.h"
#include "transport/srt/srt_receiver.h"
#include "transport/srt/srt_sender.h"

namespace osmivane::ndi {

struct TestSeam {
  // Arguments left out reset their fields: a call with only a status also clears the receiver
  // count and the error. The names stay as they were.
  static void Set(NdiSender& s, int32_t status, int32_t receivers = 0, std::string error = {}) {
    s.mStatus.store(status);
    s.mReceivers.store(receivers);
    std::lock_guard<std::mutex> lock(s.mMutex);
    s.mError = std::move(error);
  }
  static void Names(NdiSender& s, std::string feedName, std::string networkName, bool numbered) {
    // Stored outside the lock; only the two names change together for a reader that holds the
    // mutex.
    s.mNameNumbered.store(numbered);
    std::lock_guard<std::mutex> lock(s.mMutex);
    s.mFeedName = std::move(feedName);
    s.mNetworkName = std::move(networkName);
  }
  static void Set(NdiReceiver& r, int32_t status, std::string error = {}) {
    r.mStatus.store(status);
    std::lock_guard<std::mutex> lock(r.mMutex);
    r.mError = std::move(error);
  }
  static void Source(NdiReceiver& r, int32_t rate, int32_t channels) {
    r.mSourceRate.store(rate);
    // The channel count lives in the source object, not in the receiver, so mSource must already
    // be set.
    r.mSource->ndiSourceChannels.store(channels);
  }
};

}  // namespace osmivane::ndi

namespace osmivane::srt {

struct TestSeam {
  static void Set(SrtSender& s, int32_t status, std::string peer = {}, std::string error = {}) {
    s.mStatus.store(status);
    std::lock_guard<std::mutex> lock(s.mMutex);
    s.mPeer = std::move(peer);
    s.mError = std::move(error);
  }
  // Leaves the rate, channels and tracks alone, so it combines with Stream in either order.
  static void Set(SrtReceiver& r, int32_t status, std::string peer = {}, std::string error = {}) {
    r.mStatus.store(status);
    std::lock_guard<std::mutex> lock(r.mMutex);
    r.mPeer = std::move(peer);
    r.mError = std::move(error);
  }
  static void Stream(SrtReceiver& r, int32_t rate, int32_t channels, std::string format, std::string codec,
                     std::vector<TrackListEntry> tracks) {
    r.mSourceRate.store(rate);
    r.mSource->srtTrackChannels.store(channels);
    // One lock covers format, codec and tracks, so a reader holding the mutex never sees them from
    // two different calls.
    std::lock_guard<std::mutex> lock(r.mMutex);
    r.mTrackFormat = std::move(format);
    r.mTrackCodec = std::move(codec);
    r.mTracks = std::move(tracks);
  }
};

}  // namespace osmivane::srt
