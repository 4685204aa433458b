#pragma once
// The editor's bindings: the callables each control is given when the
// layout builds it. Getters are polled in IsDirty about 60 times a second;
// setters run on user input. Each captures the plug-in (or the control or
// graphics it serves) as a plain pointer: the plug-in outlives its editor,
// and a rebuild makes every binding afresh with its control.
//
// All run on the UI thread. Parameters change only through
// SetParameterAndInformHost (or a control's SetDirty); text settings only by
// copying the settings record, changing the copy and storing it back; no
// binding holds two locks at once. Values other threads write are taken
// atomically: peaks by exchange, dropout counters and reset requests by
// atomic loads and stores, the accent by exchange.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/controls/dropdown_control.h"
#include "editor/controls/feed_meter_control.h"
#include "editor/controls/feed_name.h"
#include "editor/controls/listen_address_control.h"
#include "editor/controls/state_line.h"
#include "editor/controls/track_picker_control.h"
#include "platform/graphics/igraphics_types.h"

namespace iplug {
class IGraphics;
class IPopupMenu;
}

namespace quorvellan::controls {
class UpdatePillControl;
}

namespace osmivane {

class EditorPlugin;
class SettingsMenuControl;

namespace bindings {

using IntGetter = std::function<int()>;
using CountGetter = std::function<uint32_t()>;
using ScaleGetter = std::function<float()>;
using FlagGetter = std::function<bool()>;
using TextGetter = std::function<std::string()>;
using Action = std::function<void()>;
using IntAction = std::function<void(int32_t)>;
using ScaleAction = std::function<void(float)>;
using FlagAction = std::function<void(bool)>;
using TextAction = std::function<void(const std::string&)>;
using PairGetter = std::function<std::pair<std::string, std::string>()>;
using TextListGetter = std::function<std::vector<std::string>()>;
using RectHook = std::function<void(const iplug::IRECT&)>;

// Up to 8 channels' peaks since the last take, and how many are meant.
using PeaksGetter = stream_panel::FeedMeterControl::PeaksGetter;
using StateLineGetter = std::function<stream_panel::StateLine()>;
using FeedNameGetter = std::function<stream_panel::FeedName()>;
using ShownGetter = stream_panel::DropdownControl::ShownGetter;
using EntriesGetter = stream_panel::DropdownControl::EntriesGetter;
using TrackItemsGetter = std::function<std::vector<stream_panel::TrackPickerControl::Item>()>;
using ListenItemsGetter = std::function<std::vector<stream_panel::ListenAddressControl::Item>()>;

// Which text setting a field edits.
enum class ReceiveText { kHost, kStreamId, kPassphrase };
enum class SendText { kHost, kStreamId, kPassphrase };

// ---- header
ShownGetter ChannelsShown(EditorPlugin* p);
EntriesGetter ChannelsEntries(EditorPlugin* p);
IntAction ChannelsSetter(EditorPlugin* p);
// "Bypass" is on: the header shade and both body shades.
FlagGetter BypassShade(EditorPlugin* p);
// The header's title (the track label) and the footer's information line.
TextGetter TitleText(EditorPlugin* p);
TextGetter InfoLine(EditorPlugin* p);
// The update pill's rectangle moved: the title ends 10 units left of it, or
// at its default right edge when the pill is gone.
RectHook TitleRectHook(iplug::IGraphics* g, float defaultRight, float left);

// ---- settings menu
ScaleGetter EditorScaleGetter(EditorPlugin* p);
ScaleAction EditorScaleSetter(EditorPlugin* p);
IntGetter AccentIndexGetter(EditorPlugin* p);
// Out of range counts as 0; a changed accent asks for a rebuild.
IntAction AccentIndexSetter(EditorPlugin* p);
Action NdiSiteOpener(iplug::IGraphics* g);
// The settings menu's update items, through the update notice.
std::function<void(iplug::IPopupMenu&)> UpdateMenuItems(quorvellan::controls::UpdatePillControl* notice);
IntAction UpdateMenuAction(quorvellan::controls::UpdatePillControl* notice);
// Opens the settings menu at the preset bar's button.
RectHook SettingsMenuOpener(SettingsMenuControl* holder);

// ---- receive panel
StateLineGetter ReceiveStateLine(EditorPlugin* p);
TextGetter ReceiveFormatText(EditorPlugin* p);
TextGetter DriftText(EditorPlugin* p);
ShownGetter PlayChannelsShown(EditorPlugin* p);
EntriesGetter PlayChannelEntries(EditorPlugin* p);
TextGetter NdiSourceHelpText(EditorPlugin* p);
TextGetter NdiSourceNote(EditorPlugin* p);
TextGetter SrtReceiveHelpText(EditorPlugin* p);
TrackItemsGetter TrackItems(EditorPlugin* p);
CountGetter ReceiveDropoutCount(EditorPlugin* p);
Action ReceiveDropoutReset(EditorPlugin* p);
IntAction PlayChannelsSetter(EditorPlugin* p);
// Connected outputs clamped to 1..8, lowered to the chosen group size.
PeaksGetter ReceivePeaks(EditorPlugin* p);
TextGetter NdiSourceGetter(EditorPlugin* p);
TextListGetter NdiSourceNames(EditorPlugin* p);
TextAction NdiSourceSetter(EditorPlugin* p);
TextGetter ReceiveTextGetter(EditorPlugin* p, ReceiveText which);
// The host field reads a pasted srt:// address into host, stream id,
// passphrase, "Receive SRT port" and "Receive SRT latency".
TextAction ReceiveTextSetter(EditorPlugin* p, ReceiveText which);
PairGetter ReceiveListenPair(EditorPlugin* p);
IntGetter TrackGetter(EditorPlugin* p);
IntAction TrackSetter(EditorPlugin* p);

// ---- send panel
StateLineGetter NdiSendStateLine(EditorPlugin* p);
StateLineGetter SrtSendStateLine(EditorPlugin* p);
FeedNameGetter FeedNameBinding(EditorPlugin* p);
TextGetter PcmFormatText(EditorPlugin* p);
TextGetter AacChannelNote(EditorPlugin* p);
CountGetter NdiSendDropoutCount(EditorPlugin* p);
Action NdiSendDropoutReset(EditorPlugin* p);
CountGetter SrtSendDropoutCount(EditorPlugin* p);
Action SrtSendDropoutReset(EditorPlugin* p);
PeaksGetter NdiSendPeaks(EditorPlugin* p);
PeaksGetter SrtSendPeaks(EditorPlugin* p);
// The column is switched off and "Bypass" is not on.
FlagGetter NdiSectionShade(EditorPlugin* p);
FlagGetter SrtSectionShade(EditorPlugin* p);
TextGetter SendTextGetter(EditorPlugin* p, SendText which);
// The host field reads a pasted srt:// address, with "SRT port" and
// "SRT latency".
TextAction SendTextSetter(EditorPlugin* p, SendText which);
PairGetter SendListenPair(EditorPlugin* p);

// ---- listen rows, passphrase fields, parameter fields
TextGetter ListenAddressText(EditorPlugin* p, int portParamIdx);
ListenItemsGetter ListenAddressItems(EditorPlugin* p);
// The caller's srt:// address for the listen row: address, port, pair.
TextGetter CallerUrlText(EditorPlugin* p, int portParamIdx, PairGetter pair);
TextGetter ListenAddressGetter(EditorPlugin* p);
TextAction ListenAddressSetter(EditorPlugin* p);
FlagGetter PassphraseShown(EditorPlugin* p);
FlagAction ShowPassphrase(EditorPlugin* p);
// The parameter's display text without its unit.
TextGetter ParamTextGetter(EditorPlugin* p, int paramIdx);
// A typed number within the parameter's range, sent as one host gesture;
// text without a number changes nothing.
TextAction ParamTextSetter(EditorPlugin* p, int paramIdx);

}  // namespace bindings
}  // namespace osmivane
