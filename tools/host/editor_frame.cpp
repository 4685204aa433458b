/*
 * Embeds a plug-in's editor view in an X11 window, and can also have a view draw itself to a PNG
 * with no window. Opening creates the view, checks that it takes X11 parents, maps the window,
 * hands over the frame and then attaches; a refusal on the way returns null and the destructor
 * undoes what was done. After that the view drives things, calling back through the function table
 * for queries and resizes. The view must be let go before the X connection closes.
 */
#include "tools/host/editor_frame.h"

#include <cstdio>

// Last: Xlib's macros would clash with the ABI headers above.
#include <X11/Xlib.h>

namespace osmivane::host {

// Owns the connection and the window. The window is destroyed first, since that needs the open
// connection; both are empty when opening stopped before the display was reached.
struct EditorFrame::X {
  Display* display = nullptr;
  Window window = 0;
  ~X() {
    if (display && window) XDestroyWindow(display, window);
    if (display) XCloseDisplay(display);
  }
  // Nothing reads the parent's events; they are dropped as they come.
  void Drain() const {
    // XNextEvent blocks on an empty queue, so XPending is asked before each call.
    while (XPending(display) > 0) {
      XEvent e;
      XNextEvent(display, &e);
    }
  }
};

const v3_plugin_frame_cpp EditorFrame::kTable = [] {
  v3_plugin_frame_cpp t{};
  FaceT::FillUnknown(t);
  // The view calls with the face pointer it was given; FaceT::Of turns that back into the
  // EditorFrame.
  t.frame.resize_view = [](void* self, v3_plugin_view** view, v3_view_rect* rect) {
    return FaceT::Of(self)->ResizeView(view, rect);
  };
  return t;
}();

EditorFrame::EditorFrame(RunLoop& loop, Console& console) : mLoop(loop), mConsole(console), mX(std::make_unique<X>()) {}

v3_result EditorFrame::Query(const v3_tuid iid, void** out) {
  if (vst3abi::SameIid(iid, v3_funknown_iid) || vst3abi::SameIid(iid, v3_plugin_frame_iid)) {
    *out = mFace.Pointer();
    return V3_OK;
  }
  // A view finds the host's run loop by querying its frame, so this id is passed on to the loop
  // object.
  if (vst3abi::SameIid(iid, v3_run_loop_iid)) return mLoop.Query(iid, out);
  *out = nullptr;
  return V3_NO_INTERFACE;
}

std::unique_ptr<EditorFrame> EditorFrame::Open(v3_edit_controller** controller, RunLoop& loop, Console& console,
                                               std::string& error) {
  // The early returns below destroy the frame while mAttached is still false, so removed is not
  // called on a view that never attached.
  std::unique_ptr<EditorFrame> frame(new EditorFrame(loop, console));
  frame->mView = vst3abi::ComPtr<v3_plugin_view_cpp>::Adopt(v3_cpp_obj(controller)->create_view(controller, "editor"));
  if (!frame->mView) {
    error = "the plug-in has no editor";
    return nullptr;
  }
  v3_plugin_view** view = reinterpret_cast<v3_plugin_view**>(frame->mView.Get());
  if (frame->mView->view.is_platform_type_supported(view, V3_VIEW_PLATFORM_TYPE_X11) != V3_TRUE) {
    error = "the editor cannot be embedded in an X11 window";
    return nullptr;
  }
  X& x = *frame->mX;
  x.display = XOpenDisplay(nullptr);
  if (!x.display) {
    error = "no X display to open the editor on (is DISPLAY set?)";
    return nullptr;
  }
  // This size stands if get_size writes nothing.
  v3_view_rect size{0, 0, 880, 562};
  frame->mView->view.get_size(view, &size);
  const int w = size.right - size.left, h = size.bottom - size.top;
  const int screen = DefaultScreen(x.display);
  x.window = XCreateSimpleWindow(x.display, RootWindow(x.display, screen), 0, 0, static_cast<unsigned>(w),
                                 static_cast<unsigned>(h), 0, BlackPixel(x.display, screen),
                                 BlackPixel(x.display, screen));
  XStoreName(x.display, x.window, "Osmivane");
  XMapWindow(x.display, x.window);
  XSync(x.display, False);
  // Set before attached, so that the view can already reach the run loop or ask for a resize
  // during that call.
  frame->mView->view.set_frame(view, reinterpret_cast<v3_plugin_frame**>(frame->mFace.Pointer()));
  if (frame->mView->view.attached(view, reinterpret_cast<void*>(x.window), V3_VIEW_PLATFORM_TYPE_X11) != V3_OK) {
    frame->mView->view.set_frame(view, nullptr);
    error = "the editor refused the window";
    return nullptr;
  }
  frame->mAttached = true;
  char line[96];
  std::snprintf(line, sizeof line, "editor window 0x%lx %d %d", static_cast<unsigned long>(x.window), w, h);
  console.Line(line);
  return frame;
}

EditorFrame::~EditorFrame() {
  // Reverse of opening: detach from the window, drop the frame, release the view, and only then
  // close the display.
  if (mView) {
    v3_plugin_view** view = reinterpret_cast<v3_plugin_view**>(mView.Get());
    if (mAttached) mView->view.removed(view);
    mView->view.set_frame(view, nullptr);
    mView.Reset();
  }
  mX.reset();
}

v3_result EditorFrame::ResizeView(v3_plugin_view**, v3_view_rect* rect) {
  if (!rect || !mX->display) return V3_INVALID_ARG;
  const int w = rect->right - rect->left, h = rect->bottom - rect->top;
  if (w <= 0 || h <= 0) return V3_INVALID_ARG;
  // The window takes its new size before on_size tells the view; a rect of 10, 10, 890, 572 gives
  // 880 x 562.
  XResizeWindow(mX->display, mX->window, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XSync(mX->display, False);
  mX->Drain();
  v3_plugin_view** v = reinterpret_cast<v3_plugin_view**>(mView.Get());
  mView->view.on_size(v, rect);
  mConsole.Line("view size " + std::to_string(w) + " " + std::to_string(h));
  return V3_OK;
}

bool SnapshotEditor(v3_edit_controller** controller, double scale, const std::string& path, std::string& error) {
  auto view = vst3abi::ComPtr<v3_plugin_view_cpp>::Adopt(v3_cpp_obj(controller)->create_view(controller, "editor"));
  if (!view) {
    error = "the plug-in has no editor";
    return false;
  }
  auto snapshot = view.Query<v3_osmivane_snapshot_cpp>(v3_osmivane_snapshot_iid);
  if (!snapshot) {
    error = "the plug-in's editor cannot render offscreen";
    return false;
  }
  // Starts empty, so a failure that writes no reason falls back to the general message.
  char reason[512] = "";
  if ((*snapshot.Get())->snapshot.render_png(snapshot.Get(), scale, path.c_str(), reason, sizeof reason) != V3_OK) {
    error = reason[0] ? reason : "the editor could not be rendered";
    return false;
  }
  return true;
}

}  // namespace osmivane::host
