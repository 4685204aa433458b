#pragma once
// The three state-line builders: the NDI send, SRT send and receive columns'
// status lines, computed afresh on every call from the parameters, the text
// settings and what each transport publishes. They keep nothing. UI thread.

#include "editor/controls/state_line.h"

namespace osmivane {

class EditorPlugin;

stream_panel::StateLine NdiSendStateLine(const EditorPlugin& plugin);
stream_panel::StateLine SrtSendStateLine(const EditorPlugin& plugin);
// NDI or SRT, as "Receive from" says.
stream_panel::StateLine ReceiveStateLine(const EditorPlugin& plugin);

}  // namespace osmivane
