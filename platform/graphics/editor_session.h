#pragma once
// EditorSession: one open editor of a plug-in, from its graphics hook to its
// layout, and closed again. The window (or the offscreen renderer) prepares
// the graphics before the layout runs, so fonts land in its context.
// UI thread; the plug-in outlives the session.

#include <functional>
#include <memory>

#include "platform/graphics/igraphics.h"

namespace iplug {

class EditorSession {
 public:
  // Null graphics when the plug-in has no editor.
  EditorSession(IPlugVST3& plugin, GraphicsPlatform* platform,
                const std::function<void(IGraphics&)>& prepare = nullptr);
  ~EditorSession();
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  IGraphics* Graphics() const { return mGraphics.get(); }

 private:
  IPlugVST3& mPlugin;
  std::unique_ptr<IGraphics> mGraphics;
};

}  // namespace iplug
