#pragma once
// The stream panel's words: the CHANNELS and PLAY CHANNELS dropdowns'
// lines and menus, the FORMAT and DRIFT lines, the codec notes, the fixed
// help notes, the listen-address row and the track list. Each builder reads
// the plug-in afresh and keeps nothing; the bindings hand them to the
// controls as getters. UI thread.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/controls/dropdown_control.h"
#include "editor/controls/listen_address_control.h"
#include "editor/controls/track_picker_control.h"

namespace osmivane {

class Osmivane;

// ---- formatters
// "3–6" for first 3 and count 4; first alone for a count of 1 or less.
std::string ChannelRangeText(int first, int count);
// "48 kHz", "44.1 kHz".
std::string SampleRateText(double rate);
// Puts ", playing 3–4" (or ", playing 1–2 folded") after "<channels>
// channels" in text when fewer than all channels play; else text as is.
std::string ChannelsPlayingText(std::string text, int first, int count, int channels);

// ---- what the receive side plays
// The receiving transport plays audio of a known rate.
bool HasIncomingAudio(const Osmivane& plugin);
// The group of channels played: the "Channels" count, or all the connected
// outputs (1..8) for "Track" or a count above them.
int ReceiveGroup(const Osmivane& plugin);
// The same over the connected inputs.
int SendGroup(const Osmivane& plugin);
// The receive group's first channel (0: channels 1 and 2 folded).
int FirstChannel(const Osmivane& plugin);
// The incoming feed's channel count; 0 without incoming audio.
int FeedChannels(const Osmivane& plugin);

stream_panel::DropdownControl::Shown ChannelsShown(const Osmivane& plugin);
std::vector<stream_panel::DropdownControl::Entry> ChannelsEntries(const Osmivane& plugin);
stream_panel::DropdownControl::Shown PlayChannelsShown(const Osmivane& plugin);
std::vector<stream_panel::DropdownControl::Entry> PlayChannelEntries(const Osmivane& plugin);

std::string ReceiveFormatText(const Osmivane& plugin);
std::string DriftText(const Osmivane& plugin);
std::string PcmFormatText(const Osmivane& plugin);
std::string AacChannelNote(const Osmivane& plugin);

std::string SrtReceiveHelpText();
std::string NdiSourceHelpText();
std::string NdiSourceNote();

// ---- the listen-address row (portParam: "SRT port" or "Receive SRT port")
using ListenCredentials = std::function<std::pair<std::string, std::string>()>;  // stream id, passphrase
std::vector<stream_panel::ListenAddressControl::Item> ListenAddressItems(Osmivane& plugin);
std::string ListenAddressText(Osmivane& plugin, int portParam);
std::string CallerUrlText(Osmivane& plugin, int portParam, const ListenCredentials& credentials);

// ---- the track picker: the receiver's tracks, whole labels
std::vector<stream_panel::TrackPickerControl::Item> TrackItems(const Osmivane& plugin);

}  // namespace osmivane
