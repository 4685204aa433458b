/*
 * Turns parameters, connected channel counts and the state of the receiving transport into display
 * strings and menu entries. The receive side rests on three numbers: the group size from
 * ReceiveGroup, its first channel from FirstChannel, and the feed's size from FeedChannels, which
 * stays 0 until HasIncomingAudio holds. PlayChannelsShown and PlayChannelEntries test these with
 * the same range condition, so a change to one has to be made in the other. The codec notes use
 * SendGroup instead, and the address texts start from the plug-in's listen address.
 */
#include "editor/stream_panel_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/channel_selection.h"
#include "plugin/editor_plugin.h"
#include "transport/srt/srt_url.h"

namespace osmivane {

using stream_panel::DropdownControl;

namespace {

constexpr const char* kEnDash = "\xE2\x80\x93";
// Split into two literals because a hex escape takes in every hex digit after it: written as one,
// the 2 would become part of \x93.
constexpr const char* kFolded = "1\xE2\x80\x93" "2, folded to one";
// Entry flags are bits, so one entry can be disabled and checked at once (1 | 4 = 5).
constexpr int kDisabled = 1;
constexpr int kTitle = 2;
constexpr int kChecked = 4;

bool ReceivesOverSrt(const EditorPlugin& p) { return p.IntValue(kReceiveFrom) != 0; }

int32_t ReceivingSourceRate(const EditorPlugin& p) {
  return ReceivesOverSrt(p) ? p.SrtReceiveTransport().SourceRate() : p.NdiReceiveTransport().SourceRate();
}

// The "Channels" count, or all of connected (1..8) for "Track" or a count
// above what is connected.
int Group(int selected, int connected) {
  // With nothing connected this still gives 1, so a group is never empty.
  const int w = std::clamp(connected, 1, 8);
  return selected == 0 || selected > w ? w : selected;
}

// Halves away from zero; outside 32 bits or not a number: 0.
int32_t RoundToInt32(double value) {
  const double r = std::round(value);
  // Written as a negated range test because every comparison with NaN is false, so NaN lands here
  // too. Casting such a value to int32_t would be undefined.
  if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())) return 0;
  return static_cast<int32_t>(r);
}

// The value -1 goes to entries that stand for no setting; 0 cannot serve, as it is the value of
// "Track".
DropdownControl::Entry Separator() { return {"", -1, 0}; }

}  // namespace

std::string ChannelRangeText(int first, int count) {
  if (count > 1) return std::to_string(first) + kEnDash + std::to_string(first + count - 1);
  return std::to_string(first);
}

std::string SampleRateText(double rate) {
  char text[64];
  // A whole number of kHz gets no decimals: 48000 leaves remainder 0 and prints 48, while 44100
  // leaves 100 and prints 44.1.
  std::snprintf(text, sizeof text, std::fmod(rate, 1000.0) == 0.0 ? "%.0f kHz" : "%.1f kHz", rate / 1000.0);
  return text;
}

// Finds its place by searching for the exact words "<channels> channels", so callers must use that
// wording. With "48 kHz · 6 channels", first 3, count 2 and channels 6, the result is "48 kHz · 6
// channels, playing 3–4".
std::string ChannelsPlayingText(std::string text, int first, int count, int channels) {
  if (count >= channels) return text;
  const std::string key = std::to_string(channels) + " channels";
  const size_t at = text.find(key);
  if (at == std::string::npos) return text;
  const std::string playing = ", playing " + (first <= 0 ? std::string("1") + kEnDash + "2 folded" : ChannelRangeText(first, count));
  text.insert(at + key.size(), playing);
  return text;
}

bool HasIncomingAudio(const EditorPlugin& p) {
  if (ReceivesOverSrt(p)) {
    const srt::SrtReceiver& r = p.SrtReceiveTransport();
    return r.Status() == srt::kSrtRecvReceiving && r.SourceRate() > 0;
  }
  const ndi::NdiReceiver& r = p.NdiReceiveTransport();
  return r.Status() == ndi::kNdiRecvReceiving && r.SourceRate() > 0;
}

int ReceiveGroup(const EditorPlugin& p) { return Group(p.SelectedChannelCount(), p.ConnectedOutputs()); }
int SendGroup(const EditorPlugin& p) { return Group(p.SelectedChannelCount(), p.ConnectedInputs()); }
// The stored choice is fitted to the current group on each call, so the result can depend on
// "Channels" and the connected outputs too.
int FirstChannel(const EditorPlugin& p) { return ClampFirstChannel(p.IntValue(kPlayChannels), ReceiveGroup(p)); }

int FeedChannels(const EditorPlugin& p) {
  if (!HasIncomingAudio(p)) return 0;
  if (ReceivesOverSrt(p)) return p.SrtReceiveTransport().Channels();
  // Capped at 8, the largest group, while ReceiveFormatText names the source's full count: a
  // 16-channel source counts as 8 here.
  return std::min(p.NdiReceiveTransport().SourceChannels(), 8);
}

DropdownControl::Shown ChannelsShown(const EditorPlugin& p) {
  const int n = std::max(p.ConnectedOutputs(), 1);
  const int c = p.SelectedChannelCount();
  // 8 chosen with 2 connected reads "2 of 8". Since n is at least 1, "Track" (c = 0) never takes
  // this branch.
  if (n < c) return {std::to_string(n) + " of " + std::to_string(c), true, false};
  if (c == 0) return {"Track \xC2\xB7 " + std::to_string(n), false, false};
  return {std::to_string(c), false, false};
}

std::vector<DropdownControl::Entry> ChannelsEntries(const EditorPlugin& p) {
  const int n = std::max(p.ConnectedOutputs(), 1);
  const int c = p.SelectedChannelCount();
  std::vector<DropdownControl::Entry> entries;
  entries.push_back({"Track \xC2\xB7 " + std::to_string(n), 0, c == 0 ? kChecked : 0});
  entries.push_back(Separator());
  constexpr int kCounts[] = {1, 2, 4, 6, 8};
  // The entry's value is the position k, not the count: 6 channels is stored as 4. The check mark,
  // however, compares counts.
  for (int k = 1; k <= 5; ++k) {
    const int count = kCounts[k - 1];
    const int checked = count == c ? kChecked : 0;
    // A count above the connected outputs can't be picked, but it keeps its check mark if it is
    // the current setting.
    if (count > n) {
      entries.push_back({std::to_string(count) + " \xC2\xB7 the track has " + std::to_string(n), -1, kDisabled | checked});
    } else {
      entries.push_back({std::to_string(count), k, checked});
    }
  }
  return entries;
}

DropdownControl::Shown PlayChannelsShown(const EditorPlugin& p) {
  const int g = ReceiveGroup(p);
  const int f = FirstChannel(p);
  const int l = FeedChannels(p);
  // Must come before the next test, since both can hold: with g = 2, f = 3 and l = 2 the range
  // ends at 4, past the feed, and "all of this feed" would hide that. First channels 0 and 1 are
  // left to the tests below.
  if (l > 0 && f > 1 && f + g - 1 > l) return {ChannelRangeText(f, g) + " \xC2\xB7 not in this feed", true, false};
  if (l > 0 && l <= g) return {ChannelRangeText(1, l) + " \xC2\xB7 all of this feed", false, true};
  return {f <= 0 ? std::string(kFolded) : ChannelRangeText(f, g), false, false};
}

std::vector<DropdownControl::Entry> PlayChannelEntries(const EditorPlugin& p) {
  const int g = ReceiveGroup(p);
  const int f = FirstChannel(p);
  const int l = FeedChannels(p);
  std::vector<DropdownControl::Entry> entries;
  if (l <= 0) entries.push_back({"No feed yet: by position", -1, kTitle});
  // Without a feed the choices are laid out over 8 channels, so a range can be chosen before the
  // sender connects.
  for (const int s : SelectableFirstChannels(g, l > 0 ? l : 8)) {
    entries.push_back({s <= 0 ? std::string(kFolded) : ChannelRangeText(s, g), s, s == f ? kChecked : 0});
  }
  // Keeps the current choice visible under its own title when the feed is too narrow for it, for
  // example 3–4 on a stereo feed.
  if (l > 0 && f >= 2 && f + g - 1 > l) {
    entries.push_back(Separator());
    entries.push_back({"Remembered, not in this feed", -1, kTitle});
    entries.push_back({ChannelRangeText(f, g), f, kChecked});
  }
  return entries;
}

std::string ReceiveFormatText(const EditorPlugin& p) {
  if (!HasIncomingAudio(p)) return "\xE2\x80\x94";
  if (ReceivesOverSrt(p)) {
    const srt::SrtReceiver& r = p.SrtReceiveTransport();
    return ChannelsPlayingText(r.TrackFormat(), FirstChannel(p), ReceiveGroup(p), r.Channels());
  }
  const ndi::NdiReceiver& r = p.NdiReceiveTransport();
  const int n = r.SourceChannels();
  // Only the counted form contains the words ChannelsPlayingText looks for, so mono and stereo
  // lines pass through unchanged.
  const std::string layout = n == 1 ? "mono" : n == 2 ? "stereo" : std::to_string(n) + " channels";
  return ChannelsPlayingText(SampleRateText(r.SourceRate()) + " \xC2\xB7 " + layout + " \xC2\xB7 NDI\xC2\xAE audio",
                             FirstChannel(p), ReceiveGroup(p), n);
}

std::string DriftText(const EditorPlugin& p) {
  // The playout values are loaded one by one with relaxed order, so they may stem from slightly
  // different moments; they serve for display only.
  if (!HasIncomingAudio(p) || !p.Playout().receiving.load(std::memory_order_relaxed)) return "\xE2\x80\x94";
  const int32_t ppm = RoundToInt32(p.Playout().ppm.load(std::memory_order_relaxed));
  const double hostRate = p.HostSampleRate();
  // The rates are compared as whole numbers because the host's is a double. A 44100 source on a
  // 48000 host adds ", resampled to 48 kHz".
  const std::string tail = ReceivingSourceRate(p) == RoundToInt32(hostRate) ? "" : ", resampled to " + SampleRateText(hostRate);
  // While the buffer settles (after a start or a jump of the fill) the
  // correction applied is not the drift: then both are shown.
  const double applied = p.Playout().trim.load(std::memory_order_relaxed) * 1000000.0;
  char text[96];
  // Tested before the zero case, so a measured 0 ppm can still be shown beside a correction in
  // progress.
  if (PlayoutState::CorrectionShown(static_cast<double>(ppm), applied)) {
    std::snprintf(text, sizeof text, "%+d ppm measured \xC2\xB7 correcting %+d ppm", ppm, RoundToInt32(applied));
    return text + tail;
  }
  // ppm is already rounded, so a drift of 0.4 ppm counts as in step.
  if (ppm == 0) return "0 ppm \xC2\xB7 in step with this host's clock" + tail;
  std::snprintf(text, sizeof text, "%+d ppm \xC2\xB7 the sender's clock is %s, corrected", ppm, ppm > 0 ? "fast" : "slow");
  return text + tail;
}

std::string PcmFormatText(const EditorPlugin& p) {
  // An odd channel count is rounded up to whole pairs: 3 channels make 2 pairs, and 2 × 2.688 =
  // 5.376 is shown as 5.4.
  const int pairs = (SendGroup(p) + 1) / 2;
  char rate[64];
  std::snprintf(rate, sizeof rate, "About %.1f Mbit/s.", pairs * 2.688);
  const double hostRate = p.HostSampleRate();
  if (hostRate == 48000.0) return std::string("PCM, 24-bit, 48 kHz. ") + rate;
  return "PCM, 24-bit, resampled from " + SampleRateText(hostRate) + " to 48 kHz. " + rate;
}

std::string AacChannelNote(const EditorPlugin& p) {
  const int g = SendGroup(p);
  if (g < 3) return "";
  return "AAC carries the first 2 of " + std::to_string(g) + " channels: use PCM for all.";
}

std::string SrtReceiveHelpText() {
  return "AAC or PCM, whichever the sender sends: FORMAT says which. A picture in the stream is ignored, and the "
         "track is remembered by its position. Paste a whole srt:// address into HOST to fill these. As a "
         "listener, one sender at a time, on every interface.";
}

std::string NdiSourceHelpText() {
  return "Every NDI\xC2\xAE source this computer can see, Osmivane feeds among them. A source with no sound is "
         "listed too: Osmivane takes its audio only.";
}

std::string NdiSourceNote() {
  return "Remembered by name: if it goes away, Osmivane waits for it and reconnects when it returns.";
}

std::vector<stream_panel::ListenAddressControl::Item> ListenAddressItems(EditorPlugin& p) {
  std::vector<stream_panel::ListenAddressControl::Item> items;
  for (const srt::NetworkInterface& a : p.LocalAddresses()) items.push_back({a.address, a.adapterName});
  return items;
}

std::string ListenAddressText(EditorPlugin& p, int portParam) {
  const std::string a = p.ListenAddress();
  if (a.empty()) return "No network address";
  return srt::MakeSrtAddress(a, p.IntValue(portParam));
}

std::string CallerUrlText(EditorPlugin& p, int portParam, const ListenCredentials& credentials) {
  const std::string a = p.ListenAddress();
  if (a.empty()) return "";
  // Called only once there is an address. The function must not be empty, as calling an empty
  // std::function throws.
  const auto [streamId, passphrase] = credentials();
  return srt::MakeSrtCallerUrl(a, p.IntValue(portParam), streamId, passphrase);
}

std::vector<stream_panel::TrackPickerControl::Item> TrackItems(const EditorPlugin& p) {
  std::vector<stream_panel::TrackPickerControl::Item> items;
  // Unplayable tracks stay in the list, flagged, so each row's index matches the track's index in
  // Tracks().
  for (const srt::TrackListEntry& t : p.SrtReceiveTransport().Tracks()) items.push_back({t.label, t.playable});
  return items;
}

}  // namespace osmivane
