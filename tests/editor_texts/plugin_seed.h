#pragma once
// A plug-in object whose transports are seeded through their test seams:
// the editor's builders read it as they would a running one.

#include <memory>
#include <string>
#include <utility>

#include "plugin/osmivane.h"
#include "tests/support/transport_seams.h"

namespace osmivane::editor_texts_test {

struct Seeded {
  std::unique_ptr<Osmivane> plugin = std::make_unique<Osmivane>(iplug::InstanceInfo{});
  Osmivane& p = *plugin;

  // The plug-in hands its transports out read-only; the tests own the object.
  ndi::NdiSender& NdiSender() { return const_cast<ndi::NdiSender&>(p.NdiSendTransport()); }
  ndi::NdiReceiver& NdiReceiver() { return const_cast<ndi::NdiReceiver&>(p.NdiReceiveTransport()); }
  srt::SrtSender& SrtSender() { return const_cast<srt::SrtSender&>(p.SrtSendTransport()); }
  srt::SrtReceiver& SrtReceiver() { return const_cast<srt::SrtReceiver&>(p.SrtReceiveTransport()); }

  Seeded& Param(int index, double value) {
    p.GetParam(index)->Set(value);
    return *this;
  }
  void Receiving(bool on) { p.Playout().receiving.store(on); }
  void SendHost(std::string host) {
    SendSettings s = p.GetSendSettings();
    s.srtHost = std::move(host);
    p.SetSendSettings(s);
  }
  void ReceiveTexts(std::string ndiSource, std::string srtHost = {}) {
    ReceiveSettings s = p.GetReceiveSettings();
    s.ndiSourceName = std::move(ndiSource);
    s.srtHost = std::move(srtHost);
    p.SetReceiveSettings(s);
  }
};

}  // namespace osmivane::editor_texts_test
