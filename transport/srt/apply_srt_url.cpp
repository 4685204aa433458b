/*
 * Parses the pasted text once and moves its parts out: strings go into the caller's references,
 * the optional numbers go back as the return value.
 */
#include "transport/srt/apply_srt_url.h"

#include <utility>

#include "transport/srt/srt_url.h"

namespace osmivane::srt {

SrtUrlNumbers ApplySrtUrl(std::string_view pasted, std::string& host, std::string& streamId,
                          std::string& passphrase) {
  SrtUrl url = ParseSrtUrl(pasted);
  host = std::move(url.host);
  if (url.streamId) streamId = std::move(*url.streamId);
  if (url.passphrase) passphrase = std::move(*url.passphrase);
  return {url.port, url.latency};
}

}  // namespace osmivane::srt
