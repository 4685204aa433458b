#pragma once
// The body card's stream panel: the send or the receive tree for the current
// parameters. UI thread.

#include "platform/graphics/igraphics.h"
#include "plugin/editor_plugin.h"

namespace osmivane {

// Fills the body card with the tree for the current parameters and stores
// the layout keys it was built for.
void LayoutStreamPanel(EditorPlugin& plugin, iplug::IGraphics* g);

}  // namespace osmivane
