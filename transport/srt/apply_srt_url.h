#pragma once
// ApplySrtUrl: spreads a typed or pasted srt:// address over the plug-in's
// text settings and parameters. The plug-in's own ApplySrtUrl forwards here
// with itself as the parameter sink.
//
// UI thread: the texts are the caller's copies, stored back under the settings
// mutex afterwards; parameters change through the sink, which informs the host.

#include <string>
#include <string_view>

namespace osmivane::srt {

// The plug-in's side of a pasted address: parameters set the way the host
// must hear of it, and the range that a value is clamped to.
class SrtUrlParameterSink {
 public:
  virtual ~SrtUrlParameterSink() = default;
  virtual void SetParameterAndInformHost(int index, double plainValue) = 0;
  virtual double ParameterMin(int index) const = 0;
  virtual double ParameterMax(int index) const = 0;
};

// The host text always becomes the address's host (also when empty); the
// stream id and passphrase texts change only when the address holds them; a
// port sets `portParameter`, a latency (clamped to the parameter's range) sets
// `latencyParameter`.
void ApplySrtUrl(std::string_view pasted, std::string& host, std::string& streamId,
                 std::string& passphrase, int portParameter, int latencyParameter,
                 SrtUrlParameterSink& parameters);

}  // namespace osmivane::srt
