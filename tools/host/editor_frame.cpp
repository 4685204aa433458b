/*
 * Shows the plug-in's editor in an X11 window and keeps view and window the same size; it also
 * lists or renders the editor without a window. Open builds the view, the window and the
 * connections between them, and the destructor takes them apart again. Sizes travel both ways: the
 * view asks for one through the frame's table, while a resized window is noticed when the run loop
 * reports the X connection readable. Both ways end in SizeView, and the size stored there tells a
 * real change from an echo.
 */
#include "tools/host/editor_frame.h"

#include <cstdio>
#include <vector>

#include "tools/host/png_file.h"

// Last: Xlib's macros would clash with the ABI headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace osmivane::host {

// Owns the X connection and the window. The window goes first, as destroying it needs the
// connection, and the checks let a frame that Open gave up halfway be destroyed too.
struct EditorFrame::X {
  Display* display = nullptr;
  Window window = 0;
  // The size the view was last given.
  int width = 0;
  int height = 0;
  ~X() {
    if (display && window) XDestroyWindow(display, window);
    if (display) XCloseDisplay(display);
  }
  // Takes the window's pending events; true with the size of the last
  // configure among them when it differs from the size the view has.
  bool Drain(int& w, int& h) const {
    // Only the last configure counts: with a view of 880x562, pending sizes 900x600 and 1000x700
    // give true with 1000x700, and a window dragged back to 880x562 gives false. w and h may be
    // written even when the result is false.
    bool resized = false;
    // XNextEvent blocks on an empty queue, so it is called only while events are pending.
    while (XPending(display) > 0) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == ConfigureNotify && e.xconfigure.window == window) {
        w = e.xconfigure.width;
        h = e.xconfigure.height;
        resized = true;
      }
    }
    return resized && (w != width || h != height);
  }
};

// One table serves all frames: lambdas without captures convert to the plain function pointers it
// needs, and self leads back to the object.
const v3_plugin_frame_cpp EditorFrame::kTable = [] {
  v3_plugin_frame_cpp t{};
  FaceT::FillUnknown(t);
  t.frame.resize_view = [](void* self, v3_plugin_view** view, v3_view_rect* rect) {
    return FaceT::Of(self)->ResizeView(view, rect);
  };
  return t;
}();

const v3_event_handler_cpp EditorFrame::kEventTable = [] {
  v3_event_handler_cpp t{};
  EventFaceT::FillUnknown(t);
  // The descriptor is ignored because Open registers this handler for one only, the X
  // connection's.
  t.handler.on_fd_is_set = [](void* self, int) { EventFaceT::Of(self)->OnWindowEvents(); };
  return t;
}();

// mX exists from the start, so other methods can test mX->display without testing mX first.
EditorFrame::EditorFrame(RunLoop& loop, Console& console) : mLoop(loop), mConsole(console), mX(std::make_unique<X>()) {}

v3_result EditorFrame::Query(const v3_tuid iid, void** out) {
  if (vst3abi::SameIid(iid, v3_funknown_iid) || vst3abi::SameIid(iid, v3_plugin_frame_iid)) {
    *out = mFace.Pointer();
    return V3_OK;
  }
  // A plug-in looks for the host's run loop through the frame, so that request is passed on to the
  // loop.
  if (vst3abi::SameIid(iid, v3_run_loop_iid)) return mLoop.Query(iid, out);
  *out = nullptr;
  return V3_NO_INTERFACE;
}

// Each early return destroys the frame, and the destructor undoes just the steps that mView,
// mAttached, mWatching and the display show as done.
std::unique_ptr<EditorFrame> EditorFrame::Open(v3_edit_controller** controller, RunLoop& loop, Console& console,
                                               std::string& error) {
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
  // These numbers hold if the view leaves the rectangle untouched.
  v3_view_rect size{0, 0, 880, 562};
  frame->mView->view.get_size(view, &size);
  const int w = size.right - size.left, h = size.bottom - size.top;
  const int screen = DefaultScreen(x.display);
  x.window = XCreateSimpleWindow(x.display, RootWindow(x.display, screen), 0, 0, static_cast<unsigned>(w),
                                 static_cast<unsigned>(h), 0, BlackPixel(x.display, screen),
                                 BlackPixel(x.display, screen));
  XStoreName(x.display, x.window, "Osmivane");
  // Without this mask the server sends no ConfigureNotify, and Drain would never see a resize.
  XSelectInput(x.display, x.window, StructureNotifyMask);
  // Stored before the window is mapped, so that a first configure of this same size is not taken
  // for a change.
  x.width = w;
  x.height = h;
  XMapWindow(x.display, x.window);
  // Makes sure the server has created the window before its id goes to the view, which may use it
  // over another connection.
  XSync(x.display, False);
  // The frame is set before attaching, so the view can already reach the run loop or ask for a
  // size while it attaches.
  frame->mView->view.set_frame(view, reinterpret_cast<v3_plugin_frame**>(frame->mFace.Pointer()));
  if (frame->mView->view.attached(view, reinterpret_cast<void*>(x.window), V3_VIEW_PLATFORM_TYPE_X11) != V3_OK) {
    frame->mView->view.set_frame(view, nullptr);
    error = "the editor refused the window";
    return nullptr;
  }
  frame->mAttached = true;
  auto* loopFace = static_cast<v3_run_loop**>(loop.Interface());
  // A refused registration does not fail Open; mWatching then stays false and the destructor skips
  // unregistering.
  frame->mWatching = v3_cpp_obj(loopFace)->register_event_handler(
                         loopFace, reinterpret_cast<v3_event_handler**>(frame->mEventFace.Pointer()),
                         ConnectionNumber(x.display)) == V3_OK;
  char line[96];
  std::snprintf(line, sizeof line, "editor window 0x%lx %d %d", static_cast<unsigned long>(x.window), w, h);
  console.Line(line);
  return frame;
}

// The order matters: events stop first so that none reaches a view being taken down, then the view
// leaves the window and is released, and only then do the window and the connection go.
EditorFrame::~EditorFrame() {
  if (mWatching) {
    auto* loopFace = static_cast<v3_run_loop**>(mLoop.Interface());
    v3_cpp_obj(loopFace)->unregister_event_handler(loopFace,
                                                   reinterpret_cast<v3_event_handler**>(mEventFace.Pointer()));
  }
  if (mView) {
    v3_plugin_view** view = reinterpret_cast<v3_plugin_view**>(mView.Get());
    if (mAttached) mView->view.removed(view);
    mView->view.set_frame(view, nullptr);
    mView.Reset();
  }
  mX.reset();
}

bool EditorFrame::Capture(const std::string& path, int& width, int& height, std::string& error) const {
  if (!mX->display) {
    error = "no display";
    return false;
  }
  // Lets the server finish this connection's outstanding requests before the pixels are read.
  XSync(mX->display, False);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(mX->display, mX->window, &a) || a.width <= 0 || a.height <= 0) {
    error = "the window has no size";
    return false;
  }
  XImage* image = XGetImage(mX->display, mX->window, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!image) {
    error = "the window's pixels cannot be read";
    return false;
  }
  std::vector<unsigned char> rgba(static_cast<size_t>(a.width) * static_cast<size_t>(a.height) * 4);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      unsigned char* out = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)) * 4];
      // Each mask is shifted down by its trailing zeros: pixel 0x336699 with red mask 0xff0000
      // shifts by 16 and gives 0x33.
      out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
      out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
      out[2] = static_cast<unsigned char>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
      out[3] = 255;
    }
  }
  // Frees the pixels as well, and comes before the write so that a failed write needs no cleanup.
  XDestroyImage(image);
  width = a.width;
  height = a.height;
  if (!WritePngFile(path, width, height, rgba)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

v3_result EditorFrame::ResizeView(v3_plugin_view**, v3_view_rect* rect) {
  if (!rect || !mX->display) return V3_INVALID_ARG;
  const int w = rect->right - rect->left, h = rect->bottom - rect->top;
  if (w <= 0 || h <= 0) return V3_INVALID_ARG;
  XResizeWindow(mX->display, mX->window, static_cast<unsigned>(w), static_cast<unsigned>(h));
  // Waits for the server, so that the configure caused by this resize can already be queued for
  // Drain. One that arrives later is ignored as well, because SizeView has stored the same size by
  // then.
  XSync(mX->display, False);
  // The configure this resize makes is the view's own size, not news.
  int dw = 0, dh = 0;
  mX->Drain(dw, dh);
  SizeView(w, h);
  return V3_OK;
}

void EditorFrame::SizeView(int w, int h) {
  // Stored before on_size, so that anything the view does in that call is already compared with
  // the new size.
  mX->width = w;
  mX->height = h;
  v3_view_rect rect{0, 0, w, h};
  v3_plugin_view** v = reinterpret_cast<v3_plugin_view**>(mView.Get());
  mView->view.on_size(v, &rect);
  mConsole.Line("view size " + std::to_string(w) + " " + std::to_string(h));
}

void EditorFrame::OnWindowEvents() {
  int w = 0, h = 0;
  if (mView && mX->Drain(w, h) && w > 0 && h > 0) SizeView(w, h);
}

namespace {

// The view made here is never attached, so this path opens no window and no X display.
vst3abi::ComPtr<v3_osmivane_snapshot_cpp> SnapshotFace(v3_edit_controller** controller, std::string& error) {
  auto view = vst3abi::ComPtr<v3_plugin_view_cpp>::Adopt(v3_cpp_obj(controller)->create_view(controller, "editor"));
  if (!view) {
    error = "the plug-in has no editor";
    return {};
  }
  auto snapshot = view.Query<v3_osmivane_snapshot_cpp>(v3_osmivane_snapshot_iid);
  if (!snapshot) error = "the plug-in's editor cannot render offscreen";
  return snapshot;
}

}  // namespace

bool ListEditorControls(v3_edit_controller** controller, std::string& list, std::string& error) {
  auto snapshot = SnapshotFace(controller, error);
  if (!snapshot) return false;
  auto* face = *snapshot.Get();
  // The first call, without a buffer, only asks for the length. A list of 120 characters then gets
  // 121 bytes, one for the terminator, which the resize below drops.
  const int32_t length = face->snapshot.list_controls(snapshot.Get(), nullptr, 0);
  if (length < 0) {
    error = "the editor could not be laid out";
    return false;
  }
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  face->snapshot.list_controls(snapshot.Get(), buffer.data(), static_cast<int32_t>(buffer.size()));
  buffer.resize(static_cast<size_t>(length));
  list = std::move(buffer);
  return true;
}

bool SnapshotEditor(v3_edit_controller** controller, double scale, const std::string& path, std::string& error) {
  auto snapshot = SnapshotFace(controller, error);
  if (!snapshot) return false;
  // Starts empty, so a failure that writes no reason falls back to the general message.
  char reason[512] = "";
  if ((*snapshot.Get())->snapshot.render_png(snapshot.Get(), scale, path.c_str(), reason, sizeof reason) != V3_OK) {
    error = reason[0] ? reason : "the editor could not be rendered";
    return false;
  }
  return true;
}

}  // namespace osmivane::host
