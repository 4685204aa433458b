// The test scene in a real GLX window under Xvfb gives the offscreen
// renderer's pixels.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/graphics/gl/offscreen_renderer.h"
#include "platform/graphics/window/editor_window.h"
#include "tests/graphics/test_scene.h"
#include "tests/support/xvfb_server.h"

// Last: Xlib's macros (None, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace graphics_test {
namespace {

// The window's pixels as RGBA, read by the X server.
Image Grab(const std::string& display, uintptr_t window, int w, int h) {
  Image image;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return image;
  XImage* x = XGetImage(d, static_cast<Window>(window), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                        AllPlanes, ZPixmap);
  if (x) {
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
      for (int i = 0; i < w; ++i) {
        // XGetPixel gives one packed number. The shifts take red from the third byte, green from
        // the second and blue from the lowest, so 0xFF8040 becomes 255, 128, 64. This relies on a
        // visual with 8 bits a channel in that order.
        const unsigned long p = XGetPixel(x, i, y);
        uint8_t* o = &image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(i)) * 4];
        o[0] = static_cast<uint8_t>((p >> 16) & 0xFF);
        o[1] = static_cast<uint8_t>((p >> 8) & 0xFF);
        o[2] = static_cast<uint8_t>(p & 0xFF);
        o[3] = 255;
      }
    }
    XDestroyImage(x);
  }
  XCloseDisplay(d);
  return image;
}

class WindowPixels : public testing::TestWithParam<float> {};

TEST_P(WindowPixels, SameAsOffscreen) {
  osmivane::test::XvfbServer server;
  if (!server.Ok()) GTEST_SKIP() << server.Why();
  std::string why;
  auto renderer = OffscreenRenderer::Create(why);
  if (!renderer) GTEST_SKIP() << "no offscreen GL: " << why;
  const float s = GetParam();
  Image offscreen;
  {
    IGraphics g(nullptr, 880, 562, s);
    renderer->Attach(g);
    BuildTestScene(g);
    offscreen = renderer->Render(g);
  }
  // DISPLAY has to name the Xvfb server before the window opens, since Open is not given a
  // display. Grab is given one and makes its own connection.
  setenv("DISPLAY", server.Display().c_str(), 1);
  IGraphics g(nullptr, 880, 562, s);
  auto window = EditorWindow::Open(g, 0, why);
  ASSERT_NE(window, nullptr) << why;
  BuildTestScene(g);
  // No event loop runs here, so the test calls the frame timer itself: 40 ticks with a 10 ms sleep
  // after each give the window at least 400 ms to draw before its pixels are read.
  for (int i = 0; i < 40; ++i) {
    window->OnFrameTimer();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const Image shown = Grab(server.Display(), window->NativeWindow(), g.WindowWidth(), g.WindowHeight());
  window.reset();
  unsetenv("DISPLAY");
  ASSERT_EQ(shown.width, offscreen.width);
  ASSERT_EQ(shown.height, offscreen.height);
  size_t differing = 0;
  int worst = 0;
  for (size_t i = 0; i < shown.rgba.size(); i += 4) {
    int d = 0;
    // Alpha is left out, because Grab sets it to 255 whatever the window holds.
    for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(shown.rgba[i + c] - offscreen.rgba[i + c]));
    worst = std::max(worst, d);
    differing += d > 0 ? 1 : 0;
  }
  // GLX and EGL round a handful of blended pixels one level apart.
  EXPECT_LE(worst, 1);
  // Fewer than one pixel in a thousand may differ. An 880 by 562 image has 494560 pixels and the
  // integer division makes the limit 494, so 493 differing pixels pass and 494 fail.
  EXPECT_LT(differing, shown.rgba.size() / 4 / 1000);
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowPixels, testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return info.param == 1.0f ? "x1" : "x2"; });

}  // namespace
}  // namespace graphics_test
