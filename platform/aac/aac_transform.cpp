#include "platform/aac/aac_transform.h"

#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace osmivane::platform {

void SilenceCodecLogging() {
  // libavutil keeps one log level for the whole process; a plug-in must not
  // fill the host's stderr with codec chatter.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace osmivane::platform
