/*
 * Builds the callables that editor controls poll or fire, each a small lambda around a plug-in,
 * graphics or control pointer. Getters work out their answer afresh at each call and cache
 * nothing, so a control sees a change at its next poll. Actions write parameters through the host
 * or hand the plug-in a changed settings record. Helpers in the unnamed namespace hold what the
 * receive and send sides share: parameter writing, peak taking, text wrapping and field selection.
 */
#include "editor/bindings/editor_bindings.h"

#include <algorithm>
#include <cmath>

#include "editor/controls/ndi_vendor.h"
#include "editor/controls/parse_typed_number.h"
#include "editor/controls/settings_menu_control.h"
#include "editor/controls/update_pill_control.h"
#include "editor/feed_name_binding.h"
#include "editor/state_lines.h"
#include "editor/stream_panel_texts.h"
#include "platform/graphics/igraphics.h"
#include "plugin/editor_plugin.h"
#include "plugin/plugin_identity.h"
#include "transport/ndi/ndi_finder.h"

namespace osmivane::bindings {

namespace {

// The picked integer is passed on as the parameter's plain value, with no scaling or range check
// here, so the entry ids of a menu using this must be valid values of that parameter.
IntAction ParamSetter(EditorPlugin* p, int paramIdx) {
  return [p, paramIdx](int32_t value) { p->SetParameterAndInformHost(paramIdx, value); };
}

// Taking the peaks empties the tap, so one tap should feed one meter; two pollers would each see
// only part of the signal. The count is clamped because the peak array has eight slots and a meter
// needs at least one bar: 0 channels gives 1, 12 gives 8.
stream_panel::FeedMeterControl::Peaks TapPeaks(SendTap& tap) {
  return {tap.TakePeaks(), std::clamp(tap.Channels(), 1, 8)};
}

// A text builder of the stream panel as a getter.
TextGetter Text(EditorPlugin* p, std::string (*builder)(const EditorPlugin&)) {
  return [p, builder] { return builder(*p); };
}

// Returns a reference into the caller's record, so an assignment through it changes that record
// alone. Nothing reaches the plug-in until the record is stored, and the reference must not
// outlive it.
std::string& Pick(ReceiveSettings& s, ReceiveText which) {
  switch (which) {
    case ReceiveText::kHost: return s.srtHost;
    case ReceiveText::kStreamId: return s.srtStreamId;
    case ReceiveText::kPassphrase: break;
  }
  // The passphrase case leaves the switch to end here, so every path returns a string.
  return s.srtPassphrase;
}

std::string& Pick(SendSettings& s, SendText which) {
  switch (which) {
    case SendText::kHost: return s.srtHost;
    case SendText::kStreamId: return s.srtStreamId;
    case SendText::kPassphrase: break;
  }
  return s.srtPassphrase;
}

}  // namespace

// ---- header

ShownGetter ChannelsShown(EditorPlugin* p) {
  return [p] { return osmivane::ChannelsShown(*p); };
}

EntriesGetter ChannelsEntries(EditorPlugin* p) {
  return [p] { return osmivane::ChannelsEntries(*p); };
}

IntAction ChannelsSetter(EditorPlugin* p) { return ParamSetter(p, kChannels); }

FlagGetter BypassShade(EditorPlugin* p) {
  // A switch is read as a floating-point value, with 0.5 as the line between off and on.
  return [p] { return p->Value(kBypass) >= 0.5; };
}

TextGetter TitleText(EditorPlugin* p) {
  return [p] { return p->TitleText(); };
}

TextGetter InfoLine(EditorPlugin* p) {
  return [p] { return p->InfoLine(); };
}

// The title is looked up by its tag at each call instead of being captured, so the hook does
// nothing when no such control is attached.
RectHook TitleRectHook(iplug::IGraphics* g, float defaultRight, float left) {
  return [g, defaultRight, left](const iplug::IRECT& pill) {
    iplug::IControl* title = g->GetControlWithTag(kTitleTag);
    if (!title) return;
    // An all-zero rectangle stands for no pill; one non-zero edge is enough to count as shown.
    // With the pill's left edge at 500 the title ends at 490.
    const bool shown = pill.L != 0.0f || pill.T != 0.0f || pill.R != 0.0f || pill.B != 0.0f;
    const float right = shown ? pill.L - 10.0f : defaultRight;
    title->SetTargetAndDrawRECTs({left, 48.0f, right, 82.0f});
    // The title's rectangle may have shrunk, so everything is redrawn to clear text left outside
    // the new one.
    g->SetAllControlsDirty();
  };
}

// ---- settings menu

ScaleGetter EditorScaleGetter(EditorPlugin* p) {
  return [p] { return p->EditorScale(); };
}

ScaleAction EditorScaleSetter(EditorPlugin* p) {
  return [p](float scale) { p->ResizeEditorToScale(scale); };
}

IntGetter AccentIndexGetter(EditorPlugin* p) {
  return [p] { return p->AccentIndex(); };
}

IntAction AccentIndexSetter(EditorPlugin* p) {
  return [p](int32_t index) { p->SetAccentIndex(index); };
}

Action NdiSiteOpener(iplug::IGraphics* g) {
  return [g] { g->OpenURL(kNdiVendorUrl); };
}

std::function<void(iplug::IPopupMenu&)> UpdateMenuItems(quorvellan::controls::UpdatePillControl* notice) {
  return [notice](iplug::IPopupMenu& menu) { quorvellan::controls::UpdateMenuItems(notice, menu); };
}

IntAction UpdateMenuAction(quorvellan::controls::UpdatePillControl* notice) {
  return [notice](int32_t position) { quorvellan::controls::UpdateMenuAction(notice, position); };
}

RectHook SettingsMenuOpener(SettingsMenuControl* holder) {
  return [holder](const iplug::IRECT& button) { holder->OpenMenu(button); };
}

// ---- receive panel

StateLineGetter ReceiveStateLine(EditorPlugin* p) {
  return [p] { return osmivane::ReceiveStateLine(*p); };
}

// The qualified name is needed: inside this namespace the plain one means the factory being
// defined, whose signature does not fit the builder pointer.
TextGetter ReceiveFormatText(EditorPlugin* p) { return Text(p, osmivane::ReceiveFormatText); }
TextGetter DriftText(EditorPlugin* p) { return Text(p, osmivane::DriftText); }

ShownGetter PlayChannelsShown(EditorPlugin* p) {
  return [p] { return osmivane::PlayChannelsShown(*p); };
}

EntriesGetter PlayChannelEntries(EditorPlugin* p) {
  return [p] { return osmivane::PlayChannelEntries(*p); };
}

// The plug-in argument is unused; it keeps the signature in line with the other factories.
TextGetter NdiSourceHelpText(EditorPlugin*) { return [] { return osmivane::NdiSourceHelpText(); }; }
TextGetter NdiSourceNote(EditorPlugin*) { return [] { return osmivane::NdiSourceNote(); }; }
TextGetter SrtReceiveHelpText(EditorPlugin*) { return [] { return osmivane::SrtReceiveHelpText(); }; }

TrackItemsGetter TrackItems(EditorPlugin* p) {
  return [p] { return osmivane::TrackItems(*p); };
}

CountGetter ReceiveDropoutCount(EditorPlugin* p) {
  // Clamped before the cast, since a negative count would turn into a huge unsigned one: -1 would
  // read 4294967295.
  return [p] { return static_cast<uint32_t>(std::max(0, p->Playout().dropouts.load())); };
}

// The SRT receiver's thread adds to the counter; a store of 0 races it
// safely.
Action ReceiveDropoutReset(EditorPlugin* p) {
  return [p] { p->Playout().dropouts.store(0); };
}

IntAction PlayChannelsSetter(EditorPlugin* p) { return ParamSetter(p, kPlayChannels); }

PeaksGetter ReceivePeaks(EditorPlugin* p) {
  return [p] {
    stream_panel::FeedMeterControl::Peaks m{p->TakeReceivePeaks(), std::clamp(p->ConnectedOutputs(), 1, 8)};
    const int group = p->SelectedChannelCount();
    // A group size of 0 or less sets no limit. Six outputs with a group of 2 show 2 bars; two
    // outputs with a group of 8 still show 2. Only the count changes, the peaks stay as taken.
    if (group > 0) m.second = std::min(m.second, group);
    return m;
  };
}

TextGetter NdiSourceGetter(EditorPlugin* p) {
  return [p] { return p->GetReceiveSettings().ndiSourceName; };
}

TextListGetter NdiSourceNames(EditorPlugin*) {
  return [] { return ndi::NdiFinder::Instance().Sources(); };
}

TextAction NdiSourceSetter(EditorPlugin* p) {
  return [p](const std::string& name) {
    // Copied at the time of the call, not when the binding is made, so edits made to other fields
    // in between are kept.
    ReceiveSettings settings = p->GetReceiveSettings();
    settings.ndiSourceName = name;
    p->SetReceiveSettings(settings);
  };
}

TextGetter ReceiveTextGetter(EditorPlugin* p, ReceiveText which) {
  return [p, which] {
    // A named copy, because the selector needs a modifiable record. The lambda returns by value,
    // so the string is copied out before this record is destroyed.
    ReceiveSettings settings = p->GetReceiveSettings();
    return Pick(settings, which);
  };
}

TextAction ReceiveTextSetter(EditorPlugin* p, ReceiveText which) {
  return [p, which](const std::string& text) {
    ReceiveSettings s = p->GetReceiveSettings();
    if (which == ReceiveText::kHost) {
      // The strings belong to the working copy, so they take effect only with the store below;
      // port and latency are named by parameter index instead.
      p->ApplySrtUrl(text, s.srtHost, s.srtStreamId, s.srtPassphrase, kReceiveSrtPort, kReceiveSrtLatency);
    } else {
      // Stream id and passphrase are taken exactly as typed, with no address parsing.
      Pick(s, which) = text;
    }
    p->SetReceiveSettings(s);
  };
}

// Stream id first, passphrase second, both from one copy of the settings so that they belong
// together.
PairGetter ReceiveListenPair(EditorPlugin* p) {
  return [p] {
    const ReceiveSettings s = p->GetReceiveSettings();
    return std::pair{s.srtStreamId, s.srtPassphrase};
  };
}

IntGetter TrackGetter(EditorPlugin* p) {
  // Drops any fraction: 2.9 gives 2.
  return [p] { return static_cast<int>(std::trunc(p->Value(kReceiveSrtTrack))); };
}

IntAction TrackSetter(EditorPlugin* p) { return ParamSetter(p, kReceiveSrtTrack); }

// ---- send panel

StateLineGetter NdiSendStateLine(EditorPlugin* p) {
  return [p] { return osmivane::NdiSendStateLine(*p); };
}

StateLineGetter SrtSendStateLine(EditorPlugin* p) {
  return [p] { return osmivane::SrtSendStateLine(*p); };
}

FeedNameGetter FeedNameBinding(EditorPlugin* p) {
  return [p] { return osmivane::FeedNameBinding(*p); };
}

TextGetter PcmFormatText(EditorPlugin* p) { return Text(p, osmivane::PcmFormatText); }
TextGetter AacChannelNote(EditorPlugin* p) { return Text(p, osmivane::AacChannelNote); }

CountGetter NdiSendDropoutCount(EditorPlugin* p) {
  return [p] { return static_cast<uint32_t>(std::max(0, p->NdiSendTransport().Dropouts())); };
}

Action NdiSendDropoutReset(EditorPlugin* p) {
  return [p] { p->NdiSendTransport().ResetDropouts(); };
}

CountGetter SrtSendDropoutCount(EditorPlugin* p) {
  return [p] { return static_cast<uint32_t>(std::max(0, p->SrtSendTransport().Dropouts())); };
}

Action SrtSendDropoutReset(EditorPlugin* p) {
  return [p] { p->SrtSendTransport().ResetDropouts(); };
}

PeaksGetter NdiSendPeaks(EditorPlugin* p) {
  return [p] { return TapPeaks(p->NdiSendTap()); };
}

PeaksGetter SrtSendPeaks(EditorPlugin* p) {
  return [p] { return TapPeaks(p->SrtSendTap()); };
}

// Stays false during bypass, when the bypass shade already covers the body, so the two are not
// laid over each other. Switch 0 with bypass 0 gives true; switch 0 with bypass 1 gives false.
FlagGetter NdiSectionShade(EditorPlugin* p) {
  return [p] { return p->Value(kNdi) < 0.5 && p->Value(kBypass) < 0.5; };
}

FlagGetter SrtSectionShade(EditorPlugin* p) {
  return [p] { return p->Value(kSrt) < 0.5 && p->Value(kBypass) < 0.5; };
}

TextGetter SendTextGetter(EditorPlugin* p, SendText which) {
  return [p, which] {
    SendSettings settings = p->GetSendSettings();
    return Pick(settings, which);
  };
}

TextAction SendTextSetter(EditorPlugin* p, SendText which) {
  return [p, which](const std::string& text) {
    SendSettings s = p->GetSendSettings();
    if (which == SendText::kHost) {
      // Same path as the receive field, but with the send side's port and latency parameters;
      // swapping the indices would let a pasted address alter the other direction.
      p->ApplySrtUrl(text, s.srtHost, s.srtStreamId, s.srtPassphrase, kSrtPort, kSrtLatency);
    } else {
      Pick(s, which) = text;
    }
    p->SetSendSettings(s);
  };
}

PairGetter SendListenPair(EditorPlugin* p) {
  return [p] {
    const SendSettings s = p->GetSendSettings();
    return std::pair{s.srtStreamId, s.srtPassphrase};
  };
}

// ---- listen rows, passphrase fields, parameter fields

TextGetter ListenAddressText(EditorPlugin* p, int portParamIdx) {
  return [p, portParamIdx] { return osmivane::ListenAddressText(*p, portParamIdx); };
}

ListenItemsGetter ListenAddressItems(EditorPlugin* p) {
  return [p] { return osmivane::ListenAddressItems(*p); };
}

// The closure owns the pair getter and hands it on at each call, so the address follows later
// edits of stream id and passphrase.
TextGetter CallerUrlText(EditorPlugin* p, int portParamIdx, PairGetter pair) {
  return [p, portParamIdx, pair = std::move(pair)] { return osmivane::CallerUrlText(*p, portParamIdx, pair); };
}

TextGetter ListenAddressGetter(EditorPlugin* p) {
  return [p] { return p->ListenAddress(); };
}

TextAction ListenAddressSetter(EditorPlugin* p) {
  return [p](const std::string& address) { p->SetChosenListenAddress(address); };
}

FlagGetter PassphraseShown(EditorPlugin* p) {
  return [p] { return p->PassphraseShown(); };
}

// The flag lives in the plug-in, not in a field, so each control polling the matching getter sees
// the same state.
FlagAction ShowPassphrase(EditorPlugin* p) {
  return [p](bool held) { p->SetPassphraseShown(held); };
}

TextGetter ParamTextGetter(EditorPlugin* p, int paramIdx) {
  return [p, paramIdx] { return p->Parameter(paramIdx).GetDisplay(); };
}

TextAction ParamTextSetter(EditorPlugin* p, int paramIdx) {
  return [p, paramIdx](const std::string& text) {
    const iplug::IParam* param = &p->Parameter(paramIdx);
    const std::optional<double> value = ParseTypedNumber(text, param->GetMin(), param->GetMax());
    // Tests whether a number was found, not its value, so a typed 0 is still sent.
    if (value) p->SetParameterAndInformHost(paramIdx, *value);
  };
}

}  // namespace osmivane::bindings
