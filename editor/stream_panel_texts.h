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

class EditorPlugin;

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
bool HasIncomingAudio(const EditorPlugin& plugin);
// The group of channels played: the "Channels" count, or all the connected
// outputs (1..8) for "Track" or a count above them.
int ReceiveGroup(const EditorPlugin& plugin);
// The same over the connected inputs.
int SendGroup(const EditorPlugin& plugin);
// The receive group's first channel (0: channels 1 and 2 folded).
int FirstChannel(const EditorPlugin& plugin);
// The incoming feed's channel count; 0 without incoming audio.
int FeedChannels(const EditorPlugin& plugin);

stream_panel::DropdownControl::Shown ChannelsShown(const EditorPlugin& plugin);
std::vector<stream_panel::DropdownControl::Entry> ChannelsEntries(const EditorPlugin& plugin);
stream_panel::DropdownControl::Shown PlayChannelsShown(const EditorPlugin& plugin);
std::vector<stream_panel::DropdownControl::Entry> PlayChannelEntries(const EditorPlugin& plugin);

std::string ReceiveFormatText(const EditorPlugin& plugin);
std::string DriftText(const EditorPlugin& plugin);
std::string PcmFormatText(const EditorPlugin& plugin);
std::string AacChannelNote(const EditorPlugin& plugin);

std::string SrtReceiveHelpText();
std::string NdiSourceHelpText();
std::string NdiSourceNote();

// ---- the listen-address row (portParam: "SRT port" or "Receive SRT port")
using ListenCredentials = std::function<std::pair<std::string, std::string>()>;  // stream id, passphrase
std::vector<stream_panel::ListenAddressControl::Item> ListenAddressItems(EditorPlugin& plugin);
std::string ListenAddressText(EditorPlugin& plugin, int portParam);
std::string CallerUrlText(EditorPlugin& plugin, int portParam, const ListenCredentials& credentials);

// ---- the track picker: the receiver's tracks, whole labels
std::vector<stream_panel::TrackPickerControl::Item> TrackItems(const EditorPlugin& plugin);

}  // namespace osmivane
