/*
 * Ties srt_startup and srt_cleanup to an object's lifetime, and sets the process-wide log level
 * once, ahead of the first startup.
 */
#include "transport/srt/srt_startup_guard.h"

#include <srt/srt.h>
#include <syslog.h>

#include <mutex>

namespace osmivane::srt {
namespace {

void QuietLibraryLogging() {
  static std::once_flag once;
  std::call_once(once, [] { srt_setloglevel(LOG_CRIT); });
}

}  // namespace

SrtStartupGuard::SrtStartupGuard() {
  QuietLibraryLogging();
  srt_startup();
}

SrtStartupGuard::~SrtStartupGuard() { srt_cleanup(); }

}  // namespace osmivane::srt
