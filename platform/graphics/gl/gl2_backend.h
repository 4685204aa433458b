#pragma once
// The NanoVG OpenGL 2 back end: draws into whatever framebuffer is bound in
// the GL context that is current when a frame begins (the pugl window's, or
// the offscreen renderer's). The context must be current whenever the back
// end is made, used or destroyed.

#include <functional>
#include <memory>

#include "platform/graphics/draw_backend.h"

namespace iplug {

// makeCurrent runs before every use of GL and release after it (both may be
// empty, as when pugl enters and leaves the context itself); preserves says
// whether the target keeps its pixels between frames. Null when the context
// lacks what NanoVG needs.
std::unique_ptr<DrawBackend> MakeGl2Backend(std::function<void()> makeCurrent, std::function<void()> release,
                                            bool preserves);

}  // namespace iplug
