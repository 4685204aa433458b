#include "engine/playout_state.h"

#include <algorithm>
#include <cmath>

#include "engine/fill_silence.h"

namespace osmivane {
namespace {

uint64_t Frames(double seconds, double rate) { return static_cast<uint64_t>(std::llround(seconds * rate)); }

}  // namespace

double PlayoutState::EngineRate(double sampleRate) { return std::max(1000.0, sampleRate); }

double PlayoutState::TargetLimit(double rate, uint64_t capacity, int blockFrames) {
  const int64_t room = static_cast<int64_t>(capacity) - static_cast<int64_t>(Frames(kHeadroomSeconds, rate)) -
                       2 * static_cast<int64_t>(std::max(blockFrames, 0));
  return room > 0 ? static_cast<double>(room) / rate : 0.0;
}

void PlayoutState::Reset(AudioRing& ring, double targetSeconds, double sampleRate) {
  target = targetSeconds;
  playing = false;
  fade = 0.0f;
  mode = kSteady;
  driftIntegral = 0.0;
  allowance = 0.0;
  rate = EngineRate(sampleRate);
  fadeStep = static_cast<float>(1.0 / (rate * 0.01));
  ResetDrift();
  seating = false;
  seatDepth = 0;
  skipFrames = 0;
  ring.SetReadPos(ring.WritePos());
  ring.Arrivals().Skip();
  trough.store(-1.0, std::memory_order_relaxed);
  trim.store(0.0, std::memory_order_relaxed);
  ppm.store(0.0, std::memory_order_relaxed);
  receiving.store(false, std::memory_order_relaxed);
  hostRate.store(rate, std::memory_order_relaxed);
  resetCount.fetch_add(1, std::memory_order_relaxed);
}

void PlayoutState::ChangeSource(AudioRing& ring) {
  if (!playing) {
    ring.SetReadPos(ring.WritePos());
    seating = false;  // what was watched came from the old source
  } else if (mode == kSteady) {
    countDropoutOnApply = false;
    ResetDrift();
  }
  if (playing) mode = kNewSource;
}

void PlayoutState::ChangeTarget(double targetSeconds) {
  const double diff = targetSeconds - target;
  target = targetSeconds;
  if (!playing || std::fabs(diff) <= 0.02) return;
  // A smaller target drops by the difference, not down to the fill of the
  // moment: the saw-tooth's lowest point, seated at the old target, moves to
  // the new one.
  const uint64_t lowered = diff < 0.0 ? Frames(-diff, rate) : 0;
  if (mode == kSteady) {
    countDropoutOnApply = false;
    mode = diff > 0.0 ? kRebuffer : kSkipAhead;
    skipFrames = lowered;
    ResetDrift();
  } else if (diff > 0.0) {
    if (mode != kNewSource) mode = kRebuffer;
  } else if (mode == kRemap) {
    mode = kSkipAhead;
    skipFrames = lowered;
  } else if (mode == kSkipAhead) {
    skipFrames += lowered;
  }
}

void PlayoutState::DropToTarget(AudioRing& ring, uint64_t targetFrames) {
  const uint64_t w = ring.WritePos();
  if (w - ring.ReadPos() > targetFrames) ring.SetReadPos(w - targetFrames);
}

void PlayoutState::DropOldest(AudioRing& ring, uint64_t n) {
  const uint64_t r = ring.ReadPos();
  ring.SetReadPos(r + std::min(n, ring.WritePos() - r));
}

void PlayoutState::StopPlaying() {
  playing = false;
  seating = false;
  trough.store(-1.0, std::memory_order_relaxed);
}

void PlayoutState::RaiseSkip(uint64_t frames, bool countDropout) {
  mode = kSkipAhead;
  skipFrames = frames;
  allowance = 0.0;  // measured from the target: the lowest lands on it
  countDropoutOnApply = countDropout;
  ResetDrift();
}

void PlayoutState::ApplyPendingAction(AudioRing& ring) {
  if (countDropoutOnApply) CountDropout();
  switch (mode) {
    // Relative to where the fill stands in the sender's saw-tooth when the
    // fade has ended, which is where it stood when the skip was raised.
    case kSkipAhead: DropOldest(ring, skipFrames); break;
    case kRebuffer: StopPlaying(); break;
    case kNewSource:
      StopPlaying();
      ring.SetReadPos(ring.WritePos());
      break;
    case kRemap:
    case kSteady: break;
  }
  appliedMap = requestedMap;
  mode = kSteady;
  skipFrames = 0;
  ResetDrift();
}

void PlayoutState::BeginBlock(AudioRing& ring, int64_t nowNs, int frames) {
  arrivalSeen = false;
  if (nowNs == 0) return;  // nothing arrived since the previous block
  const double n = static_cast<double>(std::max(frames, 0));
  // The host plays its blocks at its rate, so the previous block began one
  // block's duration ago; its calls may wander, what it plays does not.
  const int64_t span = std::max<int64_t>(std::llround(n / rate * 1e9), 1);
  const int64_t previous = nowNs - span;
  std::array<ArrivalLog::Arrival, ArrivalLog::kEntries> arrivals;
  const size_t count = ring.Arrivals().Take(nowNs, arrivals);
  for (size_t k = 0; k < count; ++k) {
    const ArrivalLog::Arrival& a = arrivals[k];
    // The share of the time between the two blocks that had passed when it
    // landed is the share of this block's frames the reader had not yet
    // played then: the fill stood that much above the fill after the block.
    const double passed = std::clamp(static_cast<double>(a.timeNs - previous) / static_cast<double>(span), 0.0, 1.0);
    const uint64_t mark = a.before + static_cast<uint64_t>(std::llround((1.0 - passed) * n));
    if (!arrivalSeen || mark < arrivalMark) arrivalMark = mark;
    arrivalSeen = true;
  }
}

int64_t PlayoutState::ArrivalFill(uint64_t position, bool blockEnd, int64_t otherwise) const {
  if (!blockEnd || !arrivalSeen) return otherwise;
  return std::min(otherwise, static_cast<int64_t>(arrivalMark - position));
}

bool PlayoutState::Seat(AudioRing& ring, uint64_t chunk, uint64_t targetFrames, bool blockEnd) {
  const uint64_t w = ring.WritePos();
  if (!seating) {
    if (w == ring.ReadPos()) return false;  // nothing has arrived yet
    seating = true;
    seatClock = ring.ReadPos();
    seatLowest = INT64_MAX;
    seatPeak = 0;
    seatHighest = INT64_MIN;
    seatElapsed = 0.0;
    seatLifted = false;
    seatFallen = false;
    seatPrevious = INT64_MIN;
  }
  // Waiting holds the read position; the oldest frames go before the writer
  // could lap them (at high rates the ring holds little more than a second).
  DropToTarget(ring, WatchKeep(ring));

  // The fill after this chunk, had the playout been reading since seating
  // began: how the arrivals stand against the host's clock.
  seatClock += chunk;
  const int64_t virtualFill = static_cast<int64_t>(w - seatClock);
  // The lowest point may have fallen between two blocks, before an arrival.
  const int64_t lowFill = ArrivalFill(seatClock, blockEnd, virtualFill);
  // A step far above anything the arrivals reached before is a backlog (a
  // sender catching up after a pause), not a burst of its pattern: watching
  // starts afresh from it, so that seating drops the backlog rather than
  // keeping it as depth.
  const int64_t headroom = static_cast<int64_t>(Frames(kHeadroomSeconds, rate));
  if (seatLowest != INT64_MAX && virtualFill - seatLowest > seatHighest - seatLowest + headroom) {
    seatLowest = INT64_MAX;
    seatHighest = INT64_MIN;
    seatElapsed = 0.0;
  }
  seatHighest = std::max(seatHighest, virtualFill);
  // A whole host block that did not raise the fill (the chunks of one block
  // all see the same arrivals): the first arrivals are in, and from here the
  // fill falls toward the troughs of the pattern.
  bool landed = false;
  if (blockEnd) {
    landed = virtualFill <= seatPrevious;
    seatFallen = seatFallen || landed;
    seatPrevious = virtualFill;
  }
  seatElapsed += static_cast<double>(chunk) / rate;
  if (!seatFallen) {
    // Never fallen for as long as seating may take (a sender delivering
    // faster than the host plays): what there is now stands for the trough.
    if (seatElapsed < kSeatLimitSeconds) return false;
    seatFallen = true;
  }
  if (lowFill < seatLowest) {
    seatLowest = lowFill;
    seatPeak = virtualFill;
    seatLifted = virtualFill > lowFill;  // an arrival since the lowest point
  } else if (virtualFill > seatLowest) {
    seatLifted = true;
    seatPeak = std::max(seatPeak, virtualFill);
  }
  if (seatElapsed < kWindowSeconds || (!seatLifted && seatElapsed < kSeatLimitSeconds)) return false;
  // A burst lands over a millisecond or so, and a host block may fall in
  // between: seated on its first piece, the rest would stand above the
  // saw-tooth's depth and be dropped as a stale backlog. Seating waits for a
  // whole block that did not raise the fill, by which the burst is in.
  if (!landed && seatElapsed < kSeatLimitSeconds) return false;

  // Played from here, the fill after this chunk stands `above` the lowest
  // point the arrivals reach: seat so that point is the target.
  const uint64_t above = static_cast<uint64_t>(virtualFill - seatLowest);
  const uint64_t seat = targetFrames + chunk + above;
  if (ring.Fill() < seat) return false;  // the stream has not delivered it yet
  DropToTarget(ring, seat);
  seating = false;
  // The bursts that followed the lowest point show how far they lift it.
  seatDepth = static_cast<uint64_t>(seatPeak - seatLowest);
  return true;
}

void PlayoutState::Play(AudioRing& ring, double* const* outputs, int nOut, int start, int chunk, int remaining) {
  chunk = std::clamp(chunk, 0, kMaxChunk);
  const uint64_t R = static_cast<uint64_t>(std::max(remaining, 0));
  const uint64_t targetFrames = Frames(std::max(target, 0.0), rate);
  const uint64_t T = targetFrames + R;  // counted from the end of the host block
  const uint64_t H = Frames(kHeadroomSeconds, rate);
  const uint64_t L = Frames(0.01, rate) / 2 + R;  // low-water mark, 5 ms
  const bool blockEnd = R == static_cast<uint64_t>(chunk);  // the block's last chunk
  uint64_t fill = ring.Fill();

  if (fill > ring.Capacity()) {  // lapped: the frames at readPos are gone
    if (playing) {
      DropToTarget(ring, T);
      CountDropout();
      StopPlaying();  // seats afresh on what arrives from here
      fade = 0.0f;
      mode = kSteady;
      ResetDrift();
    } else {
      // Overwritten while the playout watched: the arrivals it follows are
      // still what they were, only the oldest frames are gone.
      DropToTarget(ring, WatchKeep(ring));
    }
    fill = ring.Fill();
  }
  if (playing && mode != kSteady && fade <= 0.0f) {
    ApplyPendingAction(ring);
    fill = ring.Fill();
  }
  if (!playing) {
    appliedMap = requestedMap;
    if (!Seat(ring, static_cast<uint64_t>(chunk), targetFrames, blockEnd)) {
      receiving.store(false, std::memory_order_relaxed);
      FillSilence(outputs, nOut, start, chunk);
      return;
    }
    fill = ring.Fill();
    playing = true;
    fade = 0.0f;
    allowance = 0.0;  // seated on the target
    ResetDrift();
  }
  // A backlog beyond the sender's saw-tooth and the headroom is stale (a
  // sender catching up after a pause): the oldest of it goes, with a fade
  // but without counting a dropout, as nothing the stream held back is lost.
  if (fill > T + seatDepth + H && mode == kSteady) RaiseSkip(fill - T - seatDepth, false);
  if (!(appliedMap == requestedMap) && mode == kSteady) {
    mode = kRemap;
    countDropoutOnApply = false;
    ResetDrift();
  }

  const float fadeTarget = fill >= L && mode == kSteady ? 1.0f : 0.0f;
  const float stepUp = fadeStep;
  // A fade-out ends before the buffered frames do.
  const float stepDown =
      std::max(static_cast<float>(fade / static_cast<double>(std::max<uint64_t>(fill, 1))), fadeStep);

  const uint64_t m = std::min<uint64_t>(static_cast<uint64_t>(chunk), fill);
  if (m > 0) {
    const uint64_t from = ring.ReadPos();
    // Only the channels the map plays are copied: nothing reads the others.
    if (!ring.CopyOut(from, m, scratch.data(), appliedMap.first, SourcesOf(appliedMap, nOut).copied)) {  // torn: the writer is overwriting these frames
      DropToTarget(ring, T);
      CountDropout();
      StopPlaying();  // seats afresh
      fade = 0.0f;
      mode = kSteady;
      ResetDrift();
      receiving.store(false, std::memory_order_relaxed);
      FillSilence(outputs, nOut, start, chunk);
      return;
    }
    ring.SetReadPos(from + m);
  }
  RenderFrames(outputs, nOut, start, m, fadeTarget, stepUp, stepDown);
  if (m < static_cast<uint64_t>(chunk)) {
    FillSilence(outputs, nOut, start + static_cast<int>(m), chunk - static_cast<int>(m));
    fade = 0.0f;
  }
  if (fill < L && fade <= 0.0f) {  // ran dry
    CountDropout();
    StopPlaying();
    mode = kSteady;
    ResetDrift();
  }
  receiving.store(playing, std::memory_order_relaxed);
  if (playing && mode == kSteady && fill >= L) {
    const int64_t after = ArrivalFill(ring.ReadPos(), blockEnd, static_cast<int64_t>(fill - m));
    UpdateDrift(static_cast<double>(std::max<int64_t>(after, 0)) / rate, static_cast<double>(chunk) / rate);
  }
}

PlayoutState::Sources PlayoutState::SourcesOf(const ChannelMap& map, int nOut) {
  // Channels beyond the ring's 8 cannot be played; a map never asks for them,
  // but the bound keeps a bad map from reading past a frame.
  const int lastSource = map.fold ? map.first + 1 : map.first;
  int fed = std::min(nOut, map.count);
  fed = std::min(fed, AudioRing::kChannels - lastSource);
  fed = std::max(fed, 0);
  return {fed, fed > 0 ? fed + (map.fold ? 1 : 0) : 0};
}

namespace {

// One output from channel s of the copied frames, times each frame's gain.
void PlayChannel(const float* __restrict frames, int s, const float* __restrict gains, double* __restrict out,
                 uint64_t n) {
  for (uint64_t j = 0; j < n; ++j) out[j] = static_cast<double>(frames[j * AudioRing::kChannels + s] * gains[j]);
}

// Two outputs from neighbouring channels s and s + 1: read as a pair, the
// loop vectorises, where one channel out of every eight floats does not.
void PlayPair(const float* __restrict frames, int s, const float* __restrict gains, double* outA, double* outB,
              uint64_t n) {
  for (uint64_t j = 0; j < n; ++j) {
    const float* frame = frames + j * AudioRing::kChannels + s;
    outA[j] = static_cast<double>(frame[0] * gains[j]);
    outB[j] = static_cast<double>(frame[1] * gains[j]);
  }
}

// One output carrying the average of channels s and s + 1.
void PlayFolded(const float* __restrict frames, int s, const float* __restrict gains, double* __restrict out,
                uint64_t n) {
  for (uint64_t j = 0; j < n; ++j) {
    const float* frame = frames + j * AudioRing::kChannels + s;
    out[j] = static_cast<double>((frame[0] + frame[1]) * 0.5f * gains[j]);
  }
}

}  // namespace

void PlayoutState::RenderFrames(double* const* outputs, int nOut, int start, uint64_t frames, float fadeTarget,
                                float stepUp, float stepDown) {
  const ChannelMap map = appliedMap;
  const int fed = SourcesOf(map, nOut).fed;
  // Each frame's fade step depends on the one before: the gains are worked
  // out in one pass, then every output is a plain loop over them.
  // A fade at its target stays there (both steps are positive), so the
  // steps can be skipped.
  float gains[kMaxChunk];
  if (fade != fadeTarget) {
    for (uint64_t j = 0; j < frames; ++j) {
      fade = fadeTarget > fade ? std::min(fade + stepUp, fadeTarget) : std::max(fade - stepDown, fadeTarget);
      gains[j] = map.outOfRange ? 0.0f : fade;
    }
  } else {
    std::fill(gains, gains + frames, map.outOfRange ? 0.0f : fade);
  }
  int c = 0;
  if (map.fold) {
    for (; c < fed; ++c) PlayFolded(scratch.data(), map.first + c, gains, outputs[c] + start, frames);
  }
  for (; c + 1 < fed; c += 2) {
    PlayPair(scratch.data(), map.first + c, gains, outputs[c] + start, outputs[c + 1] + start, frames);
  }
  if (c < fed) PlayChannel(scratch.data(), map.first + c, gains, outputs[c] + start, frames);
  for (int c = fed; c < nOut; ++c) std::fill(outputs[c] + start, outputs[c] + start + frames, 0.0);
}

void PlayoutState::UpdateDrift(double fillSeconds, double elapsedSeconds) {
  windowMinimum = windowMinimum < 0.0 ? fillSeconds : std::min(fillSeconds, windowMinimum);
  windowElapsed += elapsedSeconds;
  if (windowElapsed < kWindowSeconds) return;
  windowMinima[static_cast<size_t>(windowIndex)] = windowMinimum;
  windowIndex = (windowIndex + 1) % kHorizonWindows;
  windowFilled = std::min(windowFilled + 1, kHorizonWindows);
  windowElapsed = 0.0;
  windowMinimum = -1.0;

  // The last four windows' lowest fill, for the far-above skip.
  double recent = -1.0;
  for (int w = 1; w <= std::min(windowFilled, 4); ++w) {
    const double minimum = windowMinima[static_cast<size_t>((windowIndex - w + kHorizonWindows) % kHorizonWindows)];
    recent = recent < 0.0 ? minimum : std::min(recent, minimum);
  }
  // The trough is the second lowest window over the horizon, so that one
  // late arrival (a network hiccup) is not kept as the sender's pattern for
  // eight seconds; windows with no arrival in them end above it. Until the
  // horizon is full, the reference seating started from counts as one of
  // them: a single low window alone does not move it.
  const bool settled = windowFilled == kHorizonWindows;
  double lowest = settled ? -1.0 : target - allowance;
  double second = -1.0;
  for (int w = 0; w < windowFilled; ++w) {
    const double minimum = windowMinima[static_cast<size_t>(w)];
    if (lowest < 0.0 || minimum < lowest) {
      second = lowest;
      lowest = minimum;
    } else if (second < 0.0 || minimum < second) {
      second = minimum;
    }
  }
  const double estimate = second >= 0.0 ? second : lowest;
  trough.store(estimate, std::memory_order_relaxed);

  if (windowFilled >= 4 && recent - target > std::max(target * 0.5, 0.02)) {
    // Even the smallest of the last four minima is far above the target:
    // dropping what they stand above it brings the lowest to the target.
    if (mode == kSteady) RaiseSkip(Frames(recent - target, rate), true);
    return;
  }
  // Until the horizon is full, a fall of the trough faster than any clock
  // the trim can follow (more than the trim limit moves the fill in one
  // window) is the sender's pattern coming to light, not the clocks: seating
  // set the lowest it had seen on the target, and the reference takes up
  // such a fall (up to a share of the target) instead of chasing it with the
  // pitch. A slower fall is a clock and is corrected; a fill above the
  // reference is the pattern not yet seen in full. Once the horizon is full,
  // the reference returns to the target at a pitch below hearing, which the
  // trim carries on its own so that the integral does not learn it as drift.
  double returning = 0.0;
  if (!settled) {
    if (windowFilled == 1) settleLowest = target - allowance;
    const double fall = settleLowest - estimate;
    if (fall > kTrimLimit * kWindowSeconds) allowance = std::min(allowance + fall, target * kAllowanceShare);
    settleLowest = std::min(settleLowest, estimate);
  } else if (allowance > 0.0) {
    const double step = std::min(allowance, kAllowanceReturn * kWindowSeconds);
    allowance -= step;
    returning = -step / kWindowSeconds;
  }
  double err = estimate - (target - allowance);
  if (!settled) err = std::min(err, 0.0);
  // The trough moves by itself as a sender's late arrivals come into the
  // horizon and leave it, the more the larger its bursts: by a millisecond or
  // two for bursts of half a second, by next to nothing for 10 ms packets.
  // The controller acts on what lies beyond that band, or it would follow the
  // pattern at 50 ppm a millisecond. Above the reference the band is wider:
  // a trough risen there costs latency, not a dropout, and a pattern that
  // comes round more slowly than the horizon rises there as its latest
  // bursts leave it.
  const double depth = static_cast<double>(seatDepth) / rate;
  const double below = std::clamp(depth * kBandPerDepth, kBandLeast, kBandMost);
  const double above = std::clamp(depth * kBandAbovePerDepth, kBandLeast, kBandAboveMost);
  err = err > above ? err - above : err < -below ? err + below : 0.0;
  const double p = err * 0.05;
  const double i = driftIntegral + err * 0.000625 * 0.5;
  // The integral does not wind up while the output is saturated in the
  // direction of the error, nor before the horizon is full.
  if (settled && (std::fabs(p + i) <= kTrimLimit || (p + i) * err < 0.0))
    driftIntegral = std::clamp(i, -kTrimLimit, kTrimLimit);
  trim.store(std::clamp(p + driftIntegral + returning, -kTrimLimit, kTrimLimit), std::memory_order_relaxed);
  ppm.store(driftIntegral * 1000000.0, std::memory_order_relaxed);
}

void PlayoutState::ResetDrift() {
  // The arrivals were placed against a read position that has moved.
  arrivalSeen = false;
  windowMinima = EmptyWindows();
  windowMinimum = -1.0;
  windowIndex = 0;
  windowFilled = 0;
  windowElapsed = 0.0;
}

}  // namespace osmivane
