/*
 * Serves the plug-in's editor to a VST3 host as a plug view, in an X11 window, and offers a second
 * interface that renders the editor or lists its controls without a window. Attaching builds an
 * editor session and its window, then registers a frame timer and the window's connection with the
 * run loop of the host's frame, if it has one. Detaching undoes this in reverse. Work on the
 * session, the window and the plug-in is done under the object's UiMutex, but the idle timer is
 * moved between loops with that lock released. Host calls arrive through function tables whose
 * entries find the C++ object from the interface pointer.
 */
#include "platform/iplug/vst3/plug_view.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/graphics/editor_session.h"
#include "platform/graphics/gl/offscreen_renderer.h"
#include "platform/graphics/headless_platform.h"
#include "platform/graphics/window/editor_window.h"
#include "platform/iplug/vst3/plugin_object.h"
#include "platform/vst3abi/com.h"

namespace iplug::vst3 {

using vst3abi::AddRef;
using vst3abi::Face;
using vst3abi::QueryInterface;
using vst3abi::Release;
using vst3abi::SameIid;

namespace {

// 16 ms between ticks is at most 62.5 frames a second.
constexpr uint64_t kFrameIntervalMs = 16;

// The timer and fd handlers one view registers on the frame's run loop.
// Reference counted: the host may hold them until it has unregistered them.
struct LoopHandlers {
  static const v3_timer_handler_cpp kTimerTable;
  static const v3_event_handler_cpp kEventTable;

  // Two interfaces on one object: the host holds the address of one of these faces, and its owner
  // pointer leads back here. Both share one reference count.
  Face<v3_timer_handler_cpp, LoopHandlers> timer{&kTimerTable, this};
  Face<v3_event_handler_cpp, LoopHandlers> event{&kEventTable, this};
  // The first reference belongs to the view, which gives it up in Detach.
  std::atomic<uint32_t> refs{1};
  // Cleared by Detach before it unregisters. The callbacks capture the view, so a call that comes
  // later through a reference the host still holds must not reach them.
  std::atomic<bool> live{true};
  std::function<void()> onTimer;
  std::function<void()> onFd;

  template <typename T>
  static LoopHandlers* Of(void* self) {
    return Face<T, LoopHandlers>::Of(self);
  }
  // T names the face that self points to; with the wrong T, the owner would be read through the
  // wrong type. A successful query adds a reference that the caller must give back.
  template <typename T>
  static v3_result V3_API Query(void* self, const v3_tuid iid, void** out) {
    LoopHandlers* h = Of<T>(self);
    if (SameIid(iid, v3_funknown_iid)) {
      *out = self;
    } else if (SameIid(iid, v3_timer_handler_iid)) {
      *out = &h->timer;
    } else if (SameIid(iid, v3_event_handler_iid)) {
      *out = &h->event;
    } else {
      *out = nullptr;
      return V3_NO_INTERFACE;
    }
    h->refs.fetch_add(1);
    return V3_OK;
  }
  template <typename T>
  static uint32_t V3_API Ref(void* self) {
    return ++Of<T>(self)->refs;
  }
  template <typename T>
  static uint32_t V3_API Unref(void* self) {
    LoopHandlers* h = Of<T>(self);
    const uint32_t left = --h->refs;
    if (left == 0) delete h;
    return left;
  }
  void Release() {
    if (--refs == 0) delete this;
  }
  // The table pointer is the face's first member, so the face's address has the layout the C
  // interface expects.
  v3_timer_handler** TimerPtr() { return reinterpret_cast<v3_timer_handler**>(&timer); }
  v3_event_handler** EventPtr() { return reinterpret_cast<v3_event_handler**>(&event); }
};

// Filled once during static initialisation. The entries are lambdas without captures or static
// functions, so they convert to plain function pointers.
const v3_timer_handler_cpp LoopHandlers::kTimerTable = [] {
  v3_timer_handler_cpp t{};
  using T = v3_timer_handler_cpp;
  t.query_interface = &Query<T>;
  t.ref = &Ref<T>;
  t.unref = &Unref<T>;
  t.timer.on_timer = [](void* self) {
    LoopHandlers* h = Of<T>(self);
    if (h->live.load() && h->onTimer) h->onTimer();
  };
  return t;
}();

const v3_event_handler_cpp LoopHandlers::kEventTable = [] {
  v3_event_handler_cpp t{};
  using T = v3_event_handler_cpp;
  t.query_interface = &Query<T>;
  t.ref = &Ref<T>;
  t.unref = &Unref<T>;
  // The descriptor passed in is not needed, since Register registers this handler for one
  // descriptor, the window's connection.
  t.handler.on_fd_is_set = [](void* self, int) {
    LoopHandlers* h = Of<T>(self);
    if (h->live.load() && h->onFd) h->onFd();
  };
  return t;
}();

// Cuts the text to size - 1 bytes and terminates it: a size of 8 keeps seven. A null buffer or a
// size below 1 writes nothing.
void CopyError(const std::string& text, char* out, int32_t size) {
  if (!out || size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

class PlugView {
 public:
  // The reference on the object keeps the plug-in behind mPlugin reachable for the whole life of
  // the view.
  explicit PlugView(PluginObject& object) : mObject(object), mPlugin(object.Plugin()) { mObject.Ref(); }
  // Detach covers a host that lets go of the view without calling removed. It needs mObject, so
  // that reference is given up last.
  ~PlugView() {
    Detach();
    Release(mFrame);
    mObject.Unref();
  }

  v3_plugin_view** ViewPtr() { return reinterpret_cast<v3_plugin_view**>(&mView); }

 private:
  template <typename T>
  static PlugView* Of(void* self) {
    return Face<T, PlugView>::Of(self);
  }
  struct Tables;

  v3_result Query(const v3_tuid iid, void** out) {
    if (SameIid(iid, v3_funknown_iid) || SameIid(iid, v3_plugin_view_iid)) {
      *out = &mView;
    } else if (SameIid(iid, v3_osmivane_snapshot_iid)) {
      *out = &mSnapshot;
    } else {
      *out = nullptr;
      return V3_NO_INTERFACE;
    }
    ++mRefs;
    return V3_OK;
  }
  uint32_t Unref() {
    // The count is kept in a local because no member may be read after the delete.
    const uint32_t left = --mRefs;
    if (left == 0) delete this;
    return left;
  }

  v3_result Attached(void* parent, const char* type) {
    if (!type || std::strcmp(type, V3_VIEW_PLATFORM_TYPE_X11) != 0) return V3_INVALID_ARG;
    v3_run_loop** runLoop = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(mObject.UiMutex());
      // A view holds one session at a time; a second attach is refused until Detach has cleared
      // the first.
      if (mSession || !parent) return V3_FALSE;
      std::string error;
      // The callback opens the window on the session's graphics and fills mWindow, which the check
      // below relies on. It captures locals by reference, so it must not be run after this block.
      mSession = std::make_unique<EditorSession>(mPlugin, nullptr, [&](IGraphics& g) {
        mWindow = EditorWindow::Open(g, reinterpret_cast<uintptr_t>(parent), error);
      });
      if (!mWindow || !mSession->Graphics()) {
        mWindow.reset();
        mSession.reset();
        return V3_FALSE;
      }
      mWindow->onResizeRequest = [this](int w, int h) { AskFrameToResize(w, h); };
      void* loop = nullptr;
      // A successful query hands over a reference, which is released after the idle timer has
      // moved. Without a run loop no handlers are registered and the idle timer stays where it is.
      QueryInterface(mFrame, v3_run_loop_iid, &loop);
      runLoop = static_cast<v3_run_loop**>(loop);
      if (runLoop) Register(runLoop);
    }
    // Outside the lock: switching the idle timer waits for a running tick.
    if (runLoop) {
      mObject.RunIdleOn(runLoop);
      Release(runLoop);
    }
    return V3_OK;
  }

  void Register(v3_run_loop** runLoop) {
    mHandlers = new LoopHandlers;
    // The host calls this from its run loop, so it takes the UiMutex itself before it touches the
    // window.
    mHandlers->onTimer = [this] {
      std::lock_guard<std::recursive_mutex> lock(mObject.UiMutex());
      if (mWindow) mWindow->OnFrameTimer();
    };
    mHandlers->onFd = [this] {
      std::lock_guard<std::recursive_mutex> lock(mObject.UiMutex());
      if (mWindow) mWindow->ProcessEvents();
    };
    v3_cpp_obj(runLoop)->register_timer(runLoop, mHandlers->TimerPtr(), kFrameIntervalMs);
    // Needs the window's descriptor, so Register may run only once the window is open.
    v3_cpp_obj(runLoop)->register_event_handler(runLoop, mHandlers->EventPtr(), mWindow->ConnectionFd());
    // A reference of the view's own, as the caller releases the one it got from the query. Detach
    // needs the loop to unregister.
    AddRef(runLoop);
    mRunLoop = runLoop;
  }

  // May run twice, from removed and again from the destructor; the second time the pointers are
  // null and nothing happens.
  void Detach() {
    bool hadRunLoop = false;
    {
      std::lock_guard<std::recursive_mutex> lock(mObject.UiMutex());
      if (mRunLoop) {
        // The order matters: silence the callbacks, unregister them, then drop the view's
        // reference, which may delete the handlers.
        mHandlers->live.store(false);
        v3_cpp_obj(mRunLoop)->unregister_timer(mRunLoop, mHandlers->TimerPtr());
        v3_cpp_obj(mRunLoop)->unregister_event_handler(mRunLoop, mHandlers->EventPtr());
        mHandlers->Release();
        mHandlers = nullptr;
        Release(mRunLoop);
        mRunLoop = nullptr;
        hadRunLoop = true;
      }
      // The window goes first: its GL objects need the graphics.
      mWindow.reset();
      mSession.reset();
    }
    // Done after the lock is released, because switching the idle timer waits for a running tick,
    // and a tick needs that lock.
    if (hadRunLoop) mObject.RunIdleOn(nullptr);
  }

  void AskFrameToResize(int w, int h) {
    if (!mFrame) return;
    v3_view_rect rect{0, 0, w, h};
    // The host may call on_size before this returns, on a thread that already holds the UiMutex
    // from a frame callback; the mutex is recursive, so that does not deadlock.
    v3_cpp_obj(mFrame)->resize_view(mFrame, ViewPtr(), &rect);
  }

  v3_result GetSize(v3_view_rect* rect) {
    if (!rect) return V3_INVALID_ARG;
    std::lock_guard<std::recursive_mutex> lock(mObject.UiMutex());
    // Before a window exists, the plug-in's stored editor size answers, so the host can size its
    // parent window first.
    int w = mPlugin.GetEditorWidth(), h = mPlugin.GetEditorHeight();
    if (mSession && mSession->Graphics()) {
      w = mSession->Graphics()->WindowWidth();
      h = mSession->Graphics()->WindowHeight();
    }
    *rect = {0, 0, w, h};
    return V3_OK;
  }

  v3_result OnSize(v3_view_rect* rect) {
    if (!rect) return V3_INVALID_ARG;
    std::lock_guard<std::recursive_mutex> lock(mObject.UiMutex());
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    // The plug-in is told even when no window is open.
    mPlugin.OnParentWindowResize(w, h);
    // The window takes the host's whole size; a size off the editor's aspect
    // shows the picture centred in it, and input follows the same mapping.
    if (mWindow && mSession->Graphics()) mWindow->SetSize(w, h);
    return V3_OK;
  }

  v3_result CheckSizeConstraint(v3_view_rect* rect) {
    if (!rect) return V3_INVALID_ARG;
    std::lock_guard<std::recursive_mutex> lock(mObject.UiMutex());
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    mPlugin.ConstrainEditorResize(w, h);
    // The top left corner stays put and the other one moves: if 700 by 500 at (10, 20) is changed
    // to 800 by 600, right becomes 810 and bottom 620.
    rect->right = rect->left + w;
    rect->bottom = rect->top + h;
    return V3_OK;
  }

  v3_result SetFrame(v3_plugin_frame** frame) {
    std::lock_guard<std::recursive_mutex> lock(mObject.UiMutex());
    // The new frame is referenced before the old one is released, so setting the same frame again
    // cannot drop its last reference. Null clears the frame.
    if (frame) AddRef(frame);
    Release(mFrame);
    mFrame = frame;
    return V3_OK;
  }

  v3_result RenderPng(double scale, const char* path, char* error, int32_t size) {
    std::lock_guard<std::recursive_mutex> lock(mObject.UiMutex());
    // The offscreen session below is a second editor on the same plug-in, so it is refused while a
    // window has one.
    if (mSession) {
      CopyError("the editor is open in a window", error, size);
      return V3_FALSE;
    }
    if (!path) return V3_INVALID_ARG;
    std::string why;
    std::unique_ptr<OffscreenRenderer> renderer = OffscreenRenderer::Create(why);
    if (!renderer) {
      CopyError("no offscreen rendering: " + why, error, size);
      return V3_FALSE;
    }
    HeadlessPlatform platform;
    {
      // Declared after the renderer and the platform, both of which it uses, so it is destroyed
      // before them.
      EditorSession session(mPlugin, &platform, [&](IGraphics& g) { renderer->Attach(g); });
      IGraphics* g = session.Graphics();
      if (!g) {
        CopyError("the plug-in has no editor", error, size);
        return V3_FALSE;
      }
      platform.SetGraphics(g);
      // A scale of zero or less keeps the size the editor opened with.
      if (scale > 0.0) mPlugin.ResizeEditorToScale(static_cast<float>(scale));
      // What the editor shows after its first idle pass.
      mPlugin.OnIdle();
      if (!WritePng(renderer->Render(*g), path)) {
        CopyError(std::string("cannot write ") + path, error, size);
        return V3_FALSE;
      }
    }
    return V3_OK;
  }

  // Returns the full length in bytes even when the buffer is too small: a list of 300 bytes in a
  // buffer of 100 stores 99 and returns 300. The result is -1 when a window is open or there is no
  // editor.
  int32_t ListControls(char* buffer, int32_t size) {
    std::lock_guard<std::recursive_mutex> lock(mObject.UiMutex());
    if (mSession) return -1;
    HeadlessPlatform platform;
    EditorSession session(mPlugin, &platform);
    if (!session.Graphics()) return -1;
    platform.SetGraphics(session.Graphics());
    const std::string list = mPlugin.DescribeEditorControls();
    CopyError(list, buffer, size);
    return static_cast<int32_t>(list.size());
  }

  Face<v3_plugin_view_cpp, PlugView> mView{&kViewTable, this};
  Face<v3_osmivane_snapshot_cpp, PlugView> mSnapshot{&kSnapshotTable, this};
  static const v3_plugin_view_cpp kViewTable;
  static const v3_osmivane_snapshot_cpp kSnapshotTable;

  // Starts at one for the caller of CreatePlugView and counts references taken through either
  // face.
  std::atomic<uint32_t> mRefs{1};
  PluginObject& mObject;
  IPlugVST3& mPlugin;
  v3_plugin_frame** mFrame = nullptr;
  v3_run_loop** mRunLoop = nullptr;
  // Set together with mRunLoop in Register and cleared with it in Detach, so testing mRunLoop
  // covers both.
  LoopHandlers* mHandlers = nullptr;
  std::unique_ptr<EditorSession> mSession;
  // Declared after mSession, so that member destruction also takes the window first.
  std::unique_ptr<EditorWindow> mWindow;

 public:
  // Fills the three reference-counting entries that both tables begin with; T selects the face
  // from which the view is found.
  template <typename T>
  static void Unknown(T& t) {
    t.query_interface = [](void* self, const v3_tuid iid, void** out) { return Of<T>(self)->Query(iid, out); };
    t.ref = [](void* self) -> uint32_t { return ++Of<T>(self)->mRefs; };
    t.unref = [](void* self) { return Of<T>(self)->Unref(); };
  }
};

const v3_plugin_view_cpp PlugView::kViewTable = [] {
  using T = v3_plugin_view_cpp;
  T t{};
  Unknown(t);
  t.view.is_platform_type_supported = [](void*, const char* type) -> v3_result {
    return type && std::strcmp(type, V3_VIEW_PLATFORM_TYPE_X11) == 0 ? V3_TRUE : V3_FALSE;
  };
  t.view.attached = [](void* self, void* parent, const char* type) { return Of<T>(self)->Attached(parent, type); };
  // Closes the window but leaves the view alive, so the host may attach it again.
  t.view.removed = [](void* self) -> v3_result {
    Of<T>(self)->Detach();
    return V3_OK;
  };
  // V3_FALSE reports wheel and key events as not handled, which leaves them to the host.
  t.view.on_wheel = [](void*, float) -> v3_result { return V3_FALSE; };
  t.view.on_key_down = [](void*, int16_t, int16_t, int16_t) -> v3_result { return V3_FALSE; };
  t.view.on_key_up = [](void*, int16_t, int16_t, int16_t) -> v3_result { return V3_FALSE; };
  t.view.get_size = [](void* self, v3_view_rect* r) { return Of<T>(self)->GetSize(r); };
  t.view.on_size = [](void* self, v3_view_rect* r) { return Of<T>(self)->OnSize(r); };
  t.view.on_focus = [](void*, v3_bool) -> v3_result { return V3_OK; };
  t.view.set_frame = [](void* self, v3_plugin_frame** f) { return Of<T>(self)->SetFrame(f); };
  // Resizing is offered without conditions; the limits are applied in check_size_constraint.
  t.view.can_resize = [](void*) -> v3_result { return V3_TRUE; };
  t.view.check_size_constraint = [](void* self, v3_view_rect* r) { return Of<T>(self)->CheckSizeConstraint(r); };
  return t;
}();

const v3_osmivane_snapshot_cpp PlugView::kSnapshotTable = [] {
  using T = v3_osmivane_snapshot_cpp;
  T t{};
  Unknown(t);
  t.snapshot.render_png = [](void* self, double scale, const char* path, char* error, int32_t size) {
    return Of<T>(self)->RenderPng(scale, path, error, size);
  };
  t.snapshot.list_controls = [](void* self, char* buffer, int32_t size) {
    return Of<T>(self)->ListControls(buffer, size);
  };
  return t;
}();

}  // namespace

// The new view carries one reference, which passes to the caller; the view deletes itself when the
// last one is given back.
v3_plugin_view** CreatePlugView(PluginObject& object) { return (new PlugView(object))->ViewPtr(); }

}  // namespace iplug::vst3
