// Transport control: brings each transport to the state the parameters and
// the text settings ask for. The transports themselves are not part of this
// build yet, so there is nothing to start or stop; each Sync becomes real
// with its transport.

#include "plugin/osmivane.h"

namespace osmivane {

void Osmivane::SyncReceivers() {}
void Osmivane::SyncNdiSender() {}
void Osmivane::SyncSrtSender() {}

}  // namespace osmivane
