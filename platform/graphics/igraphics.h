#pragma once
// iplug::IGraphics: the editor's drawing surface and control list.
//
// Controls are drawn in attach order and hit-tested in reverse (the last
// attached first). A frame (OnFrame, about 60 a second) asks every control
// IsDirty exactly once, clears the flags, and redraws every visible control
// that overlaps the dirty region, clipped to it, in attach order (OnFrame
// draws the union of the dirty rectangles; the window draws each group of
// them that meet on its own); the popup menu, text entry and message box are
// drawn over them in the window itself.
//
// The view is the surface the editor is shown in, in pixels: the window as
// the host sized it. The picture (the base size times the total scale) sits
// centred in it, in whole pixels, when the host's size breaks the editor's
// aspect; one ViewTransform places the picture for drawing and maps every
// pointer event back to base units, so a click lands where its control is
// drawn at any size. A press captures the control under it until the
// release; capture survives a Resize, so a grip can drag continuously. UI
// thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/draw_backend.h"
#include "platform/graphics/graphics_platform.h"
#include "platform/graphics/icontrol.h"
#include "platform/graphics/igraphics_types.h"
#include "platform/graphics/ipopup_menu.h"
#include "platform/graphics/isvg.h"

namespace iplug {

class IPlugVST3;
class IPanelControl;
class Overlay;

// One recorded draw call, in base units: the rectangle (a line's end
// points, a triangle's or arc's bounding box), the colour as given and the
// blend's weight apart; stroke thickness, corner radius, arc angles and a
// text's alignment where the call has them.
struct DrawCall {
  std::string op;
  IRECT rect;
  IColor color;
  std::string text;
  float weight = 1.0f;
  float thickness = 0.0f;
  float radius = 0.0f;
  float angle1 = 0.0f;
  float angle2 = 0.0f;
  EAlign align = EAlign::Center;
};

// View pixels to base units and back: x = (px - offsetX) / scale.
struct ViewTransform {
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float scale = 1.0f;
  float ToBaseX(float px) const { return (px - offsetX) / scale; }
  float ToBaseY(float py) const { return (py - offsetY) / scale; }
  float ToViewX(float x) const { return x * scale + offsetX; }
  float ToViewY(float y) const { return y * scale + offsetY; }
};

// Adds r to a region kept as rectangles that do not meet.
void AddToRegion(std::vector<IRECT>& parts, IRECT r);

class IGraphics {
 public:
  // width x height in base units, shown at drawScale.
  IGraphics(IPlugVST3* delegate, int width, int height, float drawScale,
            std::unique_ptr<DrawBackend> backend = MakeNullBackend());
  ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  IPlugVST3* GetDelegate() const { return mDelegate; }
  void SetPlatform(GraphicsPlatform* platform) { mPlatform = platform; }
  GraphicsPlatform* GetPlatform() const { return mPlatform; }
  void SetBackend(std::unique_ptr<DrawBackend> backend);
  NVGcontext* Context() const;

  // ---- controls
  // Takes ownership; returns the control.
  IControl* AttachControl(IControl* control, int tag = kNoTag);
  void AttachPanelBackground(const IColor& colour);
  IControl* GetControlWithTag(int tag) const;
  IControl* GetControl(int index) const { return mControls[static_cast<size_t>(index)].get(); }
  int NControls() const { return static_cast<int>(mControls.size()); }
  // Closes any open menu, entry or box first (their owners go), drops hover
  // and capture and restores the arrow cursor.
  void RemoveAllControls();
  void SetAllControlsDirty();
  // Calls f for every control bound to paramIdx.
  void ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& f);
  void EnableMouseOver(bool enable) { mMouseOverEnabled = enable; }
  void SetLayoutOnResize(bool on) { mLayoutOnResize = on; }

  // ---- drawing, in base units; blend may be null
  void FillRect(const IColor& c, const IRECT& r, const IBlend* blend = nullptr);
  void DrawRect(const IColor& c, const IRECT& r, const IBlend* blend = nullptr, float thickness = 1.0f);
  void FillRoundRect(const IColor& c, const IRECT& r, float cr, const IBlend* blend = nullptr);
  void DrawRoundRect(const IColor& c, const IRECT& r, float cr, const IBlend* blend = nullptr, float thickness = 1.0f);
  void FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3, float y3,
                    const IBlend* blend = nullptr);
  void FillEllipse(const IColor& c, const IRECT& r, const IBlend* blend = nullptr);
  void FillCircle(const IColor& c, float cx, float cy, float radius, const IBlend* blend = nullptr);
  // Angles in degrees, 0 at twelve o'clock, clockwise.
  void DrawArc(const IColor& c, float cx, float cy, float radius, float a1, float a2, const IBlend* blend = nullptr,
               float thickness = 1.0f);
  void DrawLine(const IColor& c, float x1, float y1, float x2, float y2, const IBlend* blend = nullptr,
                float thickness = 1.0f);
  void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend = nullptr);
  // The text's advance width as drawn at the current scale, in base units;
  // bounds becomes the box the text would occupy when drawn into it.
  float MeasureText(const IText& text, const char* str, IRECT& bounds) const;
  void DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* blend = nullptr);

  // ---- resources
  // Registers an embedded font under id; idempotent across rebuilds.
  bool LoadFont(const char* fontId, const char* fileName);
  // An embedded SVG file; an invalid ISVG when missing or outside our subset.
  ISVG LoadSVG(const char* fileName, const char* units = "px", float dpi = 72.0f);

  // ---- menus, text entry, message boxes
  void CreatePopupMenu(IControl& owner, IPopupMenu& menu, const IRECT& bounds, int valIdx = kNoValIdx);
  void CreateTextEntry(IControl& owner, const IText& text, const IRECT& bounds, const char* str,
                       int valIdx = kNoValIdx);
  IControl* GetControlInTextEntry() const;
  bool IsPopupMenuOpen() const;
  // The open popup menu's items, null while none is open.
  const IPopupMenu* GetOpenPopupMenu() const;
  bool IsTextEntryOpen() const { return GetControlInTextEntry() != nullptr; }
  bool IsMessageBoxOpen() const;
  // Shown in the window; runs a nested event loop until answered. kNoResult
  // when the window can give no answer.
  EMsgBoxResult ShowMessageBox(const char* str, const char* title, EMsgBoxType type);

  // ---- services
  bool GetTextFromClipboard(std::string& text);
  bool SetTextInClipboard(const char* text);
  // Only http and https; see open_url.h.
  bool OpenURL(const char* url);
  // Returns the cursor that was showing.
  ECursor SetMouseCursor(ECursor cursor);
  ECursor GetMouseCursor() const { return mCursor; }

  // ---- size and scale
  void Resize(int width, int height, float scale, bool needsPlatformResize = true);
  float GetDrawScale() const { return mDrawScale; }
  float GetScreenScale() const { return mScreenScale; }
  void SetScreenScale(float scale);
  float GetTotalScale() const { return mDrawScale * mScreenScale; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int WindowWidth() const;
  int WindowHeight() const;
  IRECT GetBounds() const { return {0.0f, 0.0f, static_cast<float>(mWidth), static_cast<float>(mHeight)}; }
  // The view's size in pixels as the window has it (0 x 0: the picture's
  // own size, as offscreen).
  void SetViewSize(int pixelWidth, int pixelHeight);
  int ViewWidth() const { return mViewWidth > 0 ? mViewWidth : WindowWidth(); }
  int ViewHeight() const { return mViewHeight > 0 ? mViewHeight : WindowHeight(); }
  ViewTransform GetViewTransform() const;
  // Called after every Resize with the new window size in pixels.
  std::function<void(int pixelWidth, int pixelHeight)> mOnResized;

  // ---- events from the window, in view pixels
  void OnMouseDown(float px, float py, const IMouseMod& mod);
  void OnMouseDblClick(float px, float py, const IMouseMod& mod);
  void OnMouseUp(float px, float py, const IMouseMod& mod);
  // Pointer movement; a drag while a control is captured.
  void OnMouseMove(float px, float py, const IMouseMod& mod);
  void OnMouseWheel(float px, float py, float delta);
  void OnMouseOut();
  // A key with its UTF-8 text (empty for keys without one). True when used.
  enum class Key { Other, Enter, Escape, Backspace, Delete, Left, Right, Home, End, Up, Down, Tab };
  bool OnKey(Key key, const std::string& text, const IMouseMod& mod);
  IControl* GetCapturedControl() const { return mCapture; }
  IControl* GetMouseOverControl() const { return mHover; }

  // ---- frames
  // The IsDirty pass: asks every control once, clears the flags and returns
  // the region to redraw (empty when nothing changed); parts, when given,
  // gets the dirty rectangles too, apart where they do not meet, so that two
  // small changes far from each other redraw two small areas.
  IRECT CheckDirty(std::vector<IRECT>* parts = nullptr);
  // Draws region (base units, widened to whole pixels) into the back end,
  // touching only PixelArea(region); the whole window when the back end
  // keeps no contents.
  void Draw(const IRECT& region);
  // The view pixels that Draw(region) touches: the region's, rounded
  // outwards, or the whole view (bands included) for the whole picture.
  DrawBackend::Area PixelArea(const IRECT& region) const;
  // CheckDirty then Draw when something changed; true when it drew.
  bool OnFrame();
  void MarkRegionDirty(const IRECT& r) { mPendingRegion = mPendingRegion.Union(r); }

  // ---- recording, for tests
  void StartRecording() { mRecording = true; mRecorded.clear(); }
  std::vector<DrawCall> TakeRecording();
  // The controls Draw drew last, in order.
  const std::vector<IControl*>& LastDrawn() const { return mLastDrawn; }

  // ---- scripted answers (tests and the headless host): choose a menu item
  // (-1 dismisses), answer an open message box.
  void AnswerPopupMenu(int itemIndex);
  void AnswerMessageBox(EMsgBoxResult result);

  // ---- overlay plumbing (overlays only)
  // Removes the overlay from the window; the caller keeps it alive while it
  // delivers its answer.
  std::unique_ptr<Overlay> TakeOverlay(Overlay* overlay);
  float MouseX() const { return mMouseX; }
  float MouseY() const { return mMouseY; }

 private:
  // The recorded call to complete, null while not recording.
  DrawCall* Record(const char* op, const IRECT& r, const IColor& c, const IBlend* blend, const char* text = "");
  void BeginDraw(const IColor& c, const IBlend* blend) const;
  IControl* ControlAt(float x, float y) const;
  bool CoversPicture(const IRECT& region) const;
  void UpdateHover(float x, float y, const IMouseMod& mod);
  Overlay* TopOverlay() const;
  void OpenOverlay(std::unique_ptr<Overlay> overlay);
  void CloseAllOverlays();
  Overlay* FindOverlay(int kind) const;
  void Press(float px, float py, const IMouseMod& mod, bool dbl);

  IPlugVST3* mDelegate;
  std::unique_ptr<DrawBackend> mBackend;
  GraphicsPlatform* mPlatform = nullptr;
  std::vector<std::unique_ptr<IControl>> mControls;
  std::vector<std::unique_ptr<Overlay>> mOverlays;
  int mWidth;
  int mHeight;
  float mDrawScale;
  int mViewWidth = 0;
  int mViewHeight = 0;
  float mScreenScale = 1.0f;
  bool mMouseOverEnabled = false;
  bool mLayoutOnResize = false;
  IControl* mCapture = nullptr;
  IControl* mHover = nullptr;
  float mLastPx = 0.0f;
  float mLastPy = 0.0f;
  float mMouseX = -1.0f;
  float mMouseY = -1.0f;
  ECursor mCursor = ECursor::ARROW;
  IRECT mPendingRegion;
  bool mRecording = false;
  std::vector<DrawCall> mRecorded;
  std::vector<IControl*> mLastDrawn;
  std::vector<std::pair<std::string, std::string>> mFonts;  // id, file
};

}  // namespace iplug
