#pragma once
// ListenGate and AcceptSrtCaller: how a listening SRT transport decides whom
// to accept.
//
// Threads: the gate lives on the transport thread for the thread's whole run
// and its address is registered with srt_listen_callback. libsrt calls
// AcceptSrtCaller on one of its own threads while the transport thread runs
// its loop.
// - busy: stored by the transport thread (true on accept, false on close),
//   loaded by the hook; atomic, so no lock is needed.
// - required stream id: written by the transport thread only while it has no
//   listening socket, so no hook can be running; the hook only reads it.

#include <srt/srt.h>

#include <atomic>
#include <string>

struct sockaddr;

namespace osmivane::srt {

struct ListenGate {
  std::atomic<bool> busy{false};
  std::string requiredStreamId;  // empty: any caller, with or without a stream id
};

// The srt_listen_callback hook; `opaque` is the ListenGate. 0 accepts, -1
// rejects (the caller sees the connection refused by libsrt). Rejects while
// the gate is busy; otherwise accepts when no stream id is required, or when
// the caller sent exactly the required one (case-sensitive, same length).
int AcceptSrtCaller(void* opaque, SRTSOCKET socket, int handshakeVersion, const sockaddr* peer,
                    const char* streamId);

}  // namespace osmivane::srt
