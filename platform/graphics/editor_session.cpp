/*
 * Opens an editor in the order platform, prepare, SetUI, layout, and closes it by detaching first
 * and destroying last; a missing or null-returning graphics hook leaves a session in which both
 * ends do nothing.
 */
#include "platform/graphics/editor_session.h"

#include "platform/iplug/iplug_vst3.h"

namespace iplug {

EditorSession::EditorSession(IPlugVST3& plugin, GraphicsPlatform* platform,
                             const std::function<void(IGraphics&)>& prepare)
    : mPlugin(plugin) {
  if (!plugin.mMakeGraphicsFunc) return;
  mGraphics.reset(plugin.mMakeGraphicsFunc());
  if (!mGraphics) return;
  mGraphics->SetPlatform(platform);
  if (prepare) prepare(*mGraphics);
  plugin.SetUI(mGraphics.get());
  if (plugin.mLayoutFunc) plugin.mLayoutFunc(mGraphics.get());
}

EditorSession::~EditorSession() {
  if (!mGraphics) return;
  // The plug-in stops reaching the editor before its controls go.
  mPlugin.SetUI(nullptr);
  mGraphics->RemoveAllControls();
  mGraphics.reset();
}

}  // namespace iplug
