/*
 * Each pump runs one frame, then answers the box with the next scripted result; pumps counts
 * refused turns too.
 */
#include "platform/graphics/headless_platform.h"

#include "platform/graphics/igraphics.h"

namespace iplug {

bool HeadlessPlatform::PumpEvents() {
  ++pumps;
  if (!mGraphics || boxAnswers.empty()) return false;
  mGraphics->OnFrame();
  const EMsgBoxResult answer = boxAnswers.front();
  boxAnswers.pop_front();
  mGraphics->AnswerMessageBox(answer);
  return true;
}

}  // namespace iplug
