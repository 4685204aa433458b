/*
 * Copies the parts of a pasted SRT address into the caller's texts and, through the sink, into two
 * parameters.
 */
#include "transport/srt/apply_srt_url.h"

#include <algorithm>

#include "transport/srt/srt_url.h"

namespace osmivane::srt {

void ApplySrtUrl(std::string_view pasted, std::string& host, std::string& streamId,
                 std::string& passphrase, int portParameter, int latencyParameter,
                 SrtUrlParameterSink& parameters) {
  SrtUrl url = ParseSrtUrl(pasted);
  host = std::move(url.host);
  if (url.streamId) streamId = std::move(*url.streamId);
  if (url.passphrase) passphrase = std::move(*url.passphrase);
  if (url.port) parameters.SetParameterAndInformHost(portParameter, *url.port);
  if (url.latency) {
    // Out-of-range latency is pulled to the nearer end: with a range of 20 to 8000, 5 becomes 20
    // and 9000 becomes 8000.
    const double latency =
        std::max(parameters.ParameterMin(latencyParameter),
                 std::min(static_cast<double>(*url.latency), parameters.ParameterMax(latencyParameter)));
    parameters.SetParameterAndInformHost(latencyParameter, latency);
  }
}

}  // namespace osmivane::srt
