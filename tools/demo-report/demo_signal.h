#pragma once
// The demo's test signal: a tone (or the user's own audio) muted for a short
// moment at known times, so that the moment can be found again in what a
// receiver played and the end-to-end delay read off. Needs no platform.

#include <cstdint>
#include <vector>

namespace osmivane::demo {

// A mute of kMarkerSeconds every kMarkerPeriod seconds, the first at
// kFirstMarker. The period is longer than any delay the demo measures, so a
// received marker belongs to the latest marker sent before it.
inline constexpr double kFirstMarker = 1.0;
inline constexpr double kMarkerPeriod = 2.0;
inline constexpr double kMarkerSeconds = 0.02;

// Mutes the markers in interleaved audio in place.
void MuteMarkers(std::vector<float>& samples, int channels, int rate);

// A sine of `hz` at `dbfs` on every channel, `seconds` long, interleaved.
std::vector<float> Tone(double hz, double dbfs, double seconds, int channels, int rate);

// The start times (in seconds from the file's start) of the markers sent in
// `seconds` of audio.
std::vector<double> SentMarkers(double seconds);

// Where markers start in received mono audio, in seconds: mutes of 10 to
// 40 ms in otherwise steady sound (longer silences, such as the time before
// the stream arrived, are no markers).
std::vector<double> FindMarkers(const std::vector<float>& mono, int rate);

}  // namespace osmivane::demo
