#include "platform/graphics/window/editor_window.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include "pugl/gl.h"
#include "pugl/pugl.h"
}

#include "platform/graphics/gl/framebuffer.h"
#include "platform/graphics/gl/gl2_backend.h"
#include "platform/graphics/igraphics.h"

namespace iplug {

namespace {

// The time must be below this limit, while the distance may equal its limit and is checked per
// axis.
constexpr double kDoubleClickSeconds = 0.4;
constexpr double kDoubleClickDistance = 4.0;
constexpr int kClipboardWaitRounds = 40;  // of 25 ms

PuglCursor ToPugl(ECursor c) {
  switch (c) {
    case ECursor::IBEAM: return PUGL_CURSOR_CARET;
    case ECursor::CROSS: return PUGL_CURSOR_CROSSHAIR;
    case ECursor::HAND: return PUGL_CURSOR_HAND;
    case ECursor::INO: return PUGL_CURSOR_NO;
    case ECursor::SIZEWE: return PUGL_CURSOR_LEFT_RIGHT;
    case ECursor::SIZENS: return PUGL_CURSOR_UP_DOWN;
    case ECursor::SIZENWSE: return PUGL_CURSOR_DIAGONAL;
    case ECursor::SIZENESW: return PUGL_CURSOR_ANTI_DIAGONAL;
    default: return PUGL_CURSOR_ARROW;
  }
}

// Events without a button of their own pass 99, which leaves both L and R false; a drag's motion
// events therefore carry no button.
IMouseMod Mods(PuglMods state, uint32_t button) {
  IMouseMod m;
  m.L = button == 0;
  m.R = button == 1;
  m.S = (state & PUGL_MOD_SHIFT) != 0;
  m.C = (state & PUGL_MOD_CTRL) != 0;
  m.A = (state & PUGL_MOD_ALT) != 0;
  return m;
}

// Other stands for keys that have no named action; Input decides whether they are forwarded as
// text.
IGraphics::Key KeyOf(uint32_t key) {
  using K = IGraphics::Key;
  switch (key) {
    case '\r': return K::Enter;
    case PUGL_KEY_ESCAPE: return K::Escape;
    case PUGL_KEY_BACKSPACE: return K::Backspace;
    case PUGL_KEY_DELETE: return K::Delete;
    case PUGL_KEY_LEFT: return K::Left;
    case PUGL_KEY_RIGHT: return K::Right;
    case PUGL_KEY_HOME: return K::Home;
    case PUGL_KEY_END: return K::End;
    case PUGL_KEY_UP: return K::Up;
    case PUGL_KEY_DOWN: return K::Down;
    case '\t': return K::Tab;
    default: return K::Other;
  }
}

}  // namespace

struct EditorWindow::Impl {
  IGraphics& g;
  EditorWindow* owner = nullptr;
  PuglWorld* world = nullptr;
  PuglView* view = nullptr;
  // A frame draws only its dirty parts, which must then reach the screen
  // alone. Where the GL can copy part of the back buffer to the window
  // (Mesa's, software rasteriser included), a frame draws its parts into the
  // back buffer and copies just those (a swap would copy the whole window,
  // and costs a software rasteriser about as much as drawing it); an expose
  // draws everything and swaps. Elsewhere the editor draws into a kept
  // framebuffer that every expose copies to the window whole.
  using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);
  CopySubBuffer copySubBuffer = nullptr;
  bool exposed = false;  // the window showed a whole frame since its last resize
  Framebuffer picture;
  std::vector<IRECT> pending;
  bool inClipboardWait = false;
  bool clipboardReady = false;
  std::string clipboard;
  double lastPressTime = -1.0;
  double lastPressX = 0.0, lastPressY = 0.0;
  uint32_t lastPressButton = 99;

  explicit Impl(IGraphics& graphics) : g(graphics) {}
  // The view belongs to the world, so it is freed first. Freeing it can still deliver PUGL_DESTROY
  // to Handle, which needs g and this object intact.
  ~Impl() {
    if (view) {
      puglFreeView(view);
    }
    if (world) puglFreeWorld(world);
  }

  static PuglStatus OnEvent(PuglView* view, const PuglEvent* event) {
    auto* self = static_cast<Impl*>(puglGetHandle(view));
    return self->Handle(*event);
  }

  PuglStatus Handle(const PuglEvent& e) {
    switch (e.type) {
      case PUGL_CREATE:
        FindCopySubBuffer();
        g.SetBackend(MakeGl2Backend([this] { picture.Bind(); }, {}, true));
        break;
      case PUGL_DESTROY:
        // The GL context is still current: NanoVG's objects go with it.
        g.SetBackend(MakeNullBackend());
        picture.Destroy();
        break;
      case PUGL_CONFIGURE: {
        // The window's size as the host or the window manager made it.
        const int w = static_cast<int>(e.configure.width), h = static_cast<int>(e.configure.height);
        if (w == g.ViewWidth() && h == g.ViewHeight()) break;  // moved only
        g.SetViewSize(w, h);
        exposed = false;
        puglPostRedisplay(view);
        break;
      }
      case PUGL_EXPOSE: {
        std::vector<IRECT> parts = std::move(pending);
        pending.clear();
        if (copySubBuffer) {
          // A swapped back buffer keeps nothing: all of it, bands included.
          g.Draw(g.GetBounds().GetPadded(1.0f));
          exposed = true;
          break;
        }
        // New buffers hold nothing yet: the whole picture, bands included.
        if (picture.Size(g.ViewWidth(), g.ViewHeight())) parts = {g.GetBounds().GetPadded(1.0f)};
        for (const IRECT& part : parts) g.Draw(part);
        picture.CopyToWindow();
        break;
      }
      case PUGL_DATA_OFFER:
        for (uint32_t i = 0; i < puglGetNumClipboardTypes(view); ++i) {
          const char* type = puglGetClipboardType(view, i);
          if (type && std::strcmp(type, "text/plain") == 0) {
            puglAcceptOffer(view, &e.offer, i);
            return PUGL_SUCCESS;
          }
        }
        clipboardReady = true;
        break;
      case PUGL_DATA: {
        size_t length = 0;
        const void* data = puglGetClipboard(view, e.data.typeIndex, &length);
        clipboard.assign(static_cast<const char*>(data ? data : ""), data ? length : 0);
        clipboardReady = true;
        break;
      }
      default:
        if (!inClipboardWait) Input(e);
        break;
    }
    return PUGL_SUCCESS;
  }

  void FindCopySubBuffer() {
    auto* display = static_cast<Display*>(puglGetNativeWorld(world));
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (!extensions || !std::strstr(extensions, "GLX_MESA_copy_sub_buffer")) return;
    copySubBuffer = reinterpret_cast<CopySubBuffer>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
  }

  // Draws the pending parts into the picture and puts just those pixels on
  // screen, outside an expose; false when only a whole expose can (no
  // partial copy, or the picture's buffers are not the view's size yet).
  bool DrawPartsNow() {
    if (!copySubBuffer || !exposed) return false;
    if (puglEnterContext(view) != PUGL_SUCCESS) return false;
    auto* display = static_cast<Display*>(puglGetNativeWorld(world));
    const auto window = static_cast<GLXDrawable>(puglGetNativeView(view));
    // The window as the server has it now, which is what the GL's buffers
    // follow: a copy outside them is an X error, fatal to the host. When a
    // resize has not reached us yet, the expose that follows it draws.
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth) ||
        static_cast<int>(w) != g.ViewWidth() || static_cast<int>(h) != g.ViewHeight()) {
      puglLeaveContext(view);
      return false;
    }
    std::vector<IRECT> parts = std::move(pending);
    pending.clear();
    for (const IRECT& part : parts) g.Draw(part);
    for (const IRECT& part : parts) {
      const DrawBackend::Area a = g.PixelArea(part);
      copySubBuffer(display, window, a.x, a.viewHeight - a.y - a.height, a.width, a.height);
    }
    puglLeaveContext(view);
    return true;
  }

  void Input(const PuglEvent& e) {
    switch (e.type) {
      case PUGL_BUTTON_PRESS: {
        // Asks for keyboard focus so that key events reach this view instead of the host's window.
        puglGrabFocus(view);
        const PuglButtonEvent& b = e.button;
        // Presses of the same button at 10.0 s and 10.3 s, close together, make a double click.
        // The stored time then becomes -1, so a press at 10.5 s measures 11.5 s and counts as
        // single.
        const bool dbl = b.button == lastPressButton && b.time - lastPressTime < kDoubleClickSeconds &&
                         std::fabs(b.x - lastPressX) <= kDoubleClickDistance &&
                         std::fabs(b.y - lastPressY) <= kDoubleClickDistance;
        // A third press starts a new pair.
        lastPressTime = dbl ? -1.0 : b.time;
        lastPressX = b.x;
        lastPressY = b.y;
        lastPressButton = b.button;
        if (dbl) {
          g.OnMouseDblClick(static_cast<float>(b.x), static_cast<float>(b.y), Mods(b.state, b.button));
        } else {
          g.OnMouseDown(static_cast<float>(b.x), static_cast<float>(b.y), Mods(b.state, b.button));
        }
        break;
      }
      case PUGL_BUTTON_RELEASE:
        g.OnMouseUp(static_cast<float>(e.button.x), static_cast<float>(e.button.y), Mods(e.button.state, e.button.button));
        break;
      case PUGL_MOTION:
        g.OnMouseMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), Mods(e.motion.state, 99));
        break;
      case PUGL_SCROLL:
        g.OnMouseWheel(static_cast<float>(e.scroll.x), static_cast<float>(e.scroll.y), static_cast<float>(e.scroll.dy));
        break;
      case PUGL_POINTER_OUT:
        // A captured control keeps its drag when the pointer leaves, and crossings caused by grabs
        // are ignored.
        if (!g.GetCapturedControl() && e.crossing.mode == PUGL_CROSSING_NORMAL) g.OnMouseOut();
        break;
      case PUGL_KEY_PRESS: {
        const IMouseMod mod = Mods(e.key.state, 99);
        const IGraphics::Key key = KeyOf(e.key.key);
        if (key != IGraphics::Key::Other) {
          // Ctrl with a letter is sent from here because PUGL_TEXT drops text typed with Ctrl.
          // Plain characters wait for their text event, so they do not arrive twice.
          g.OnKey(key, "", mod);
        } else if (mod.C && e.key.key >= 'a' && e.key.key <= 'z') {
          g.OnKey(key, std::string(1, static_cast<char>(e.key.key)), mod);
        }
        break;
      }
      case PUGL_TEXT: {
        const unsigned char first = static_cast<unsigned char>(e.text.string[0]);
        // Enter, Backspace and similar keys can also produce control characters as text; they were
        // already handled as key presses.
        if ((e.text.state & PUGL_MOD_CTRL) || first < 0x20 || first == 0x7F) break;
        g.OnKey(IGraphics::Key::Other, e.text.string, Mods(e.text.state, 99));
        break;
      }
      default:
        break;
    }
  }
};

EditorWindow::EditorWindow(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) { mImpl->owner = this; }

// Unregisters first so that IGraphics cannot call into the window while freeing the view delivers
// its last events.
EditorWindow::~EditorWindow() {
  mImpl->g.SetPlatform(nullptr);
  mImpl.reset();
}

// Returns null with the error text set on failure; the local Impl then frees whatever had been
// created.
std::unique_ptr<EditorWindow> EditorWindow::Open(IGraphics& g, uintptr_t parent, std::string& error) {
  auto impl = std::make_unique<Impl>(g);
  impl->world = puglNewWorld(PUGL_MODULE, 0);
  if (!impl->world) {
    error = "no connection to the X server";
    return nullptr;
  }
  puglSetClassName(impl->world, "Osmivane");
  impl->view = puglNewView(impl->world);
  PuglView* v = impl->view;
  // The raw pointer stays valid after the Impl is moved into the window, since moving a unique_ptr
  // leaves the object in place. It must be set before events arrive, as OnEvent relies on it.
  puglSetHandle(v, impl.get());
  puglSetEventFunc(v, &Impl::OnEvent);
  puglSetBackend(v, puglGlBackend());
  // Hints and the parent must be set before puglRealize, which creates the window and context from
  // them. NanoVG uses the stencil buffer to fill shapes.
  puglSetViewHint(v, PUGL_CONTEXT_VERSION_MAJOR, 2);
  puglSetViewHint(v, PUGL_STENCIL_BITS, 8);
  puglSetViewHint(v, PUGL_DOUBLE_BUFFER, 1);
  puglSetViewHint(v, PUGL_RESIZABLE, 1);
  puglSetParentWindow(v, static_cast<PuglNativeView>(parent));
  puglSetSizeHint(v, PUGL_DEFAULT_SIZE, static_cast<PuglSpan>(g.WindowWidth()), static_cast<PuglSpan>(g.WindowHeight()));
  const PuglStatus status = puglRealize(v);
  if (status != PUGL_SUCCESS) {
    error = std::string("no editor window: ") + puglStrerror(status);
    return nullptr;
  }
  puglShow(v);
  std::unique_ptr<EditorWindow> window(new EditorWindow(std::move(impl)));
  g.SetPlatform(window.get());
  return window;
}

// Lets a host event loop watch the X connection and call ProcessEvents when it becomes readable.
int EditorWindow::ConnectionFd() const {
  return ConnectionNumber(static_cast<Display*>(puglGetNativeWorld(mImpl->world)));
}

uintptr_t EditorWindow::NativeWindow() const { return static_cast<uintptr_t>(puglGetNativeView(mImpl->view)); }

// A zero timeout handles what is waiting without blocking.
void EditorWindow::ProcessEvents() { puglUpdate(mImpl->world, 0.0); }

void EditorWindow::OnFrameTimer() {
  std::vector<IRECT> parts;
  if (!mImpl->g.CheckDirty(&parts).Empty()) {
    for (const IRECT& part : parts) AddToRegion(mImpl->pending, part);
    if (!mImpl->DrawPartsNow()) puglPostRedisplay(mImpl->view);
  }
  puglUpdate(mImpl->world, 0.0);
}

void EditorWindow::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  // Parts wait for the configure and the whole frame the new size brings.
  mImpl->exposed = false;
  puglSetSize(mImpl->view, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void EditorWindow::SetCursor(ECursor cursor) { puglSetCursor(mImpl->view, ToPugl(cursor)); }

// Makes pugl's asynchronous paste look synchronous by running events until data arrives. It
// returns false when the wait runs out, while a clipboard without text gives true and an empty
// string.
bool EditorWindow::GetClipboardText(std::string& text) {
  Impl& impl = *mImpl;
  impl.clipboardReady = false;
  impl.clipboard.clear();
  impl.inClipboardWait = true;
  puglPaste(impl.view);
  // Up to 40 rounds of 25 ms, so about one second of waiting when nothing answers.
  for (int i = 0; i < kClipboardWaitRounds && !impl.clipboardReady; ++i) puglUpdate(impl.world, 0.025);
  impl.inClipboardWait = false;
  text = impl.clipboard;
  return impl.clipboardReady;
}

bool EditorWindow::SetClipboardText(const std::string& text) {
  return puglSetClipboard(mImpl->view, "text/plain", text.data(), text.size()) == PUGL_SUCCESS;
}

void EditorWindow::ResizeWindow(int w, int h) {
  SetSize(w, h);
  // The callback is optional and runs after the view's own size request.
  if (onResizeRequest) onResizeRequest(w, h);
}

void EditorWindow::RequestRedraw() { puglPostRedisplay(mImpl->view); }

bool EditorWindow::PumpEvents() {
  // Waits up to 16 ms for events, then OnFrameTimer collects what they made dirty.
  puglUpdate(mImpl->world, 0.016);
  OnFrameTimer();
  return true;
}

}  // namespace iplug
