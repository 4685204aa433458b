#pragma once
// SrtStartupGuard: keeps libsrt started while a transport thread runs. One per
// transport thread, made first thing in the thread; its destructor runs on
// every way out. libsrt counts startups, so guards on several threads nest.
//
// The first guard of the process also turns libsrt's logging down to critical
// messages before any socket exists: Debian's build logs, and the non-blocking
// accept poll alone would write hundreds of lines a second.

namespace osmivane::srt {

class SrtStartupGuard {
 public:
  SrtStartupGuard();   // srt_startup
  ~SrtStartupGuard();  // srt_cleanup
  SrtStartupGuard(const SrtStartupGuard&) = delete;
  SrtStartupGuard& operator=(const SrtStartupGuard&) = delete;
};

}  // namespace osmivane::srt
