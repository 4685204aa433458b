// Transport control: brings each transport to the state the parameters and
// the text settings ask for, on every idle tick, in the order receivers, NDI
// sender, SRT sender. A transport that should not run is stopped; one that
// should is started with the current settings every tick, and notices by
// itself whether anything changed.

#include "plugin/osmivane.h"

namespace osmivane {

// Both receivers write the one receive ring, so both stops come before
// either start: the receiver being replaced has been joined before the other
// one begins writing.
void Osmivane::SyncReceivers() {
  const bool receiveMode = IntValue(kMode) == 1;
  // The source picker needs the finder's list while NDI receiving is chosen,
  // even when bypassed.
  const bool ndiChosen = receiveMode && IntValue(kReceiveFrom) == 0;
  if (ndiChosen && !mNdiFinderLease) mNdiFinderLease.emplace();
  if (!ndiChosen && mNdiFinderLease) mNdiFinderLease.reset();

  const bool receiving = receiveMode && !IsOn(kBypass);
  const ReceiveSettings settings = GetReceiveSettings();
  const bool playNdi = receiving && ndiChosen && !settings.ndiSourceName.empty();
  if (!playNdi && mNdiReceiver.Running()) mNdiReceiver.Stop();
  if (playNdi) mNdiReceiver.Start(settings.ndiSourceName);
}

void Osmivane::SyncNdiSender() {}
void Osmivane::SyncSrtSender() {}

}  // namespace osmivane
