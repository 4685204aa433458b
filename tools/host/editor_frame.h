#pragma once
// EditorFrame: what osmivane-host gives a plug-in's editor view with
// --editor: an X11 top-level window of its own as the parent, and the plug
// frame, which answers the view's resize_view by resizing that window and
// calling on_size, and offers the host's run loop. A resize of the window
// from outside (a window manager's, xdotool's) reaches the view through
// on_size with the window's new size as it is, as hosts do when their
// window is dragged, whether or not it keeps the editor's aspect. Prints
// "editor window 0xID W H" when the view is attached and "view size W H"
// per resize. Main thread only.

#include <memory>
#include <string>

#include "platform/vst3abi/com.h"
#include "tools/vst3host/run_loop.h"
#include "tools/host/console.h"

namespace osmivane::host {

class EditorFrame {
 public:
  // Null with a reason when there is no display, no view or the view
  // refuses the window.
  static std::unique_ptr<EditorFrame> Open(v3_edit_controller** controller, RunLoop& loop, Console& console,
                                           std::string& error);
  ~EditorFrame();
  EditorFrame(const EditorFrame&) = delete;
  EditorFrame& operator=(const EditorFrame&) = delete;

  v3_result Query(const v3_tuid iid, void** out);
  // Writes the window's pixels (the embedded editor's included) as a PNG.
  bool Capture(const std::string& path, int& width, int& height, std::string& error) const;
  uint32_t AddRef() { return 1; }
  uint32_t Release() { return 1; }

  struct X;

 private:
  EditorFrame(RunLoop& loop, Console& console);
  v3_result ResizeView(v3_plugin_view** view, v3_view_rect* rect);
  // The window's events: an outside resize goes to the view.
  void OnWindowEvents();
  void SizeView(int w, int h);

  using FaceT = vst3abi::Face<v3_plugin_frame_cpp, EditorFrame>;
  static const v3_plugin_frame_cpp kTable;
  FaceT mFace{&kTable, this};
  using EventFaceT = vst3abi::Face<v3_event_handler_cpp, EditorFrame>;
  static const v3_event_handler_cpp kEventTable;
  EventFaceT mEventFace{&kEventTable, this};
  bool mWatching = false;
  RunLoop& mLoop;
  Console& mConsole;
  std::unique_ptr<X> mX;
  vst3abi::ComPtr<v3_plugin_view_cpp> mView;
  bool mAttached = false;
};

// Renders the editor offscreen into a PNG at scale (0: as it would open);
// false with a reason.
bool SnapshotEditor(v3_edit_controller** controller, double scale, const std::string& path, std::string& error);
// The editor's control list as the plug-in describes it; false with a reason.
bool ListEditorControls(v3_edit_controller** controller, std::string& list, std::string& error);

}  // namespace osmivane::host
