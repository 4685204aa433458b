/*
 * Keeps the editor's controls and overlays, turns pointer positions from pixels into base units,
 * and draws what has changed through NanoVG. List order is stacking order: later controls draw on
 * top and are hit first, and overlays lie above all controls, with the last one taking the input.
 * Changes gather as dirty flags and a pending region; CheckDirty collects and clears them, and
 * Draw then repaints the region it is given from the bottom up. Fonts belong to the back end's
 * context, so one must be set before LoadFont can succeed.
 */
#include "platform/graphics/igraphics.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/embedded_files.h"
#include "platform/graphics/kit/ipanel_control.h"
#include "platform/graphics/nanovg_include.h"
#include "platform/graphics/open_url.h"
#include "platform/graphics/overlay.h"
#include "platform/iplug/iplug_vst3.h"

namespace iplug {

namespace {

// Base units added around a control's rectangle, both where its dirty area is collected and where
// its drawing is clipped. The two have to agree: a wider clip would let a control paint edges that
// its own redraw does not refresh.
constexpr float kClipGrowth = 0.75f;
constexpr float kPi = 3.14159265358979f;

// The blend weight scales the alpha: A 200 with weight 0.5 gives 100, and no blend counts as
// weight 1. The cast to unsigned char does not clamp, so the product has to stay within 0..255.
NVGcolor ToNvg(const IColor& c, const IBlend* blend) {
  const float weight = blend ? blend->weight : 1.0f;
  return nvgRGBA(static_cast<unsigned char>(c.R), static_cast<unsigned char>(c.G), static_cast<unsigned char>(c.B),
                 static_cast<unsigned char>(std::lround(static_cast<float>(c.A) * weight)));
}

// Says which point of the text sits on the anchor, while AnchorX and AnchorY below give that same
// point of the rectangle. The three must treat each alignment alike, or the text would shift off
// its bounds.
int NvgAlign(const IText& t) {
  const int h = t.mAlign == EAlign::Near ? NVG_ALIGN_LEFT : t.mAlign == EAlign::Far ? NVG_ALIGN_RIGHT : NVG_ALIGN_CENTER;
  const int v = t.mVAlign == EVAlign::Top ? NVG_ALIGN_TOP : t.mVAlign == EVAlign::Bottom ? NVG_ALIGN_BOTTOM : NVG_ALIGN_MIDDLE;
  return h | v;
}

float AnchorX(const IText& t, const IRECT& r) {
  return t.mAlign == EAlign::Near ? r.L : t.mAlign == EAlign::Far ? r.R : r.MW();
}

float AnchorY(const IText& t, const IRECT& r) {
  return t.mVAlign == EVAlign::Top ? r.T : t.mVAlign == EVAlign::Bottom ? r.B : r.MH();
}

// Halves round away from zero: a width of 101 at scale 1.5 is 151.5 and becomes 152.
int RoundPixels(float v) { return static_cast<int>(std::lroundf(v)); }

}  // namespace

IGraphics::IGraphics(IPlugVST3* delegate, int width, int height, float drawScale, std::unique_ptr<DrawBackend> backend)
    : mDelegate(delegate), mBackend(std::move(backend)), mWidth(width), mHeight(height), mDrawScale(drawScale) {}

// The clean-up may still ask the platform for a cursor or a redraw, so a platform that is set must
// outlive this object.
IGraphics::~IGraphics() { RemoveAllControls(); }

void IGraphics::SetBackend(std::unique_ptr<DrawBackend> backend) {
  mBackend = std::move(backend);
  // The fonts live in the NanoVG context: the new one gets them too.
  const auto fonts = std::move(mFonts);
  // LoadFont adds each font back to mFonts, so the list has to start empty. A font that the new
  // context cannot load drops out of it.
  mFonts.clear();
  for (const auto& [id, file] : fonts) LoadFont(id.c_str(), file.c_str());
  SetAllControlsDirty();
  MarkRegionDirty(GetBounds());
}

NVGcontext* IGraphics::Context() const { return mBackend ? mBackend->Context() : nullptr; }

// ---- controls

IControl* IGraphics::AttachControl(IControl* control, int tag) {
  // The control is attached before OnResize so that it can reach its graphics there. The list owns
  // it from the next line on, and it needs no marking, since a control starts out dirty.
  control->Attach(this, tag);
  mControls.emplace_back(control);
  control->OnResize();
  return control;
}

void IGraphics::AttachPanelBackground(const IColor& colour) { AttachControl(new IPanelControl(GetBounds(), colour)); }

IControl* IGraphics::GetControlWithTag(int tag) const {
  // kNoTag is what untagged controls carry, so it finds none of them. Where a tag is used twice,
  // the control attached first wins.
  if (tag == kNoTag) return nullptr;
  for (const auto& c : mControls) {
    if (c->GetTag() == tag) return c.get();
  }
  return nullptr;
}

void IGraphics::RemoveAllControls() {
  // Overlays are closed while the controls they may refer to still exist. The capture and hover
  // pointers do not own their controls, so they are cleared before the list destroys them.
  CloseAllOverlays();
  mCapture = nullptr;
  mHover = nullptr;
  SetMouseCursor(ECursor::ARROW);
  mControls.clear();
  MarkRegionDirty(GetBounds());
}

void IGraphics::SetAllControlsDirty() {
  // False keeps this a pure redraw: no value is sent to the delegate and no action runs.
  for (const auto& c : mControls) c->SetDirty(false);
}

void IGraphics::ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& f) {
  // The loop runs over the live list, so f must not attach or remove controls.
  for (const auto& c : mControls) {
    if (c->GetParamIdx() == paramIdx) f(*c);
  }
}

// ---- drawing

DrawCall* IGraphics::Record(const char* op, const IRECT& r, const IColor& c, const IBlend* blend, const char* text) {
  // Null while recording is off, which is why callers fill in the extra fields under a test. The
  // pointer leads into a growing vector and holds just until the next Record.
  if (!mRecording) return nullptr;
  DrawCall& call = mRecorded.emplace_back();
  call.op = op;
  call.rect = r;
  call.color = c;
  call.text = text;
  call.weight = blend ? blend->weight : 1.0f;
  return &call;
}

std::vector<DrawCall> IGraphics::TakeRecording() {
  std::vector<DrawCall> calls = std::move(mRecorded);
  mRecorded.clear();
  return calls;
}

// Starts a new path, dropping any earlier one, and sets fill and stroke to the same colour, so the
// caller may end with either.
void IGraphics::BeginDraw(const IColor& c, const IBlend* blend) const {
  NVGcontext* vg = Context();
  nvgBeginPath(vg);
  nvgFillColor(vg, ToNvg(c, blend));
  nvgStrokeColor(vg, ToNvg(c, blend));
}

void IGraphics::FillRect(const IColor& c, const IRECT& r, const IBlend* blend) {
  Record("FillRect", r, c, blend);
  BeginDraw(c, blend);
  nvgRect(Context(), r.L, r.T, r.W(), r.H());
  nvgFill(Context());
}

void IGraphics::DrawRect(const IColor& c, const IRECT& r, const IBlend* blend, float thickness) {
  if (DrawCall* call = Record("DrawRect", r, c, blend)) call->thickness = thickness;
  BeginDraw(c, blend);
  // NanoVG centres a stroke on its path, so the path is drawn in by half the thickness to keep the
  // ink inside r. For a span of 0..10 and thickness 2 the path runs 1..9 and the ink covers 0..10.
  const float h = 0.5f * thickness;
  nvgRect(Context(), r.L + h, r.T + h, r.W() - thickness, r.H() - thickness);
  nvgStrokeWidth(Context(), thickness);
  nvgStroke(Context());
}

void IGraphics::FillRoundRect(const IColor& c, const IRECT& r, float cr, const IBlend* blend) {
  if (DrawCall* call = Record("FillRoundRect", r, c, blend)) call->radius = cr;
  BeginDraw(c, blend);
  nvgRoundedRect(Context(), r.L, r.T, r.W(), r.H(), cr);
  nvgFill(Context());
}

void IGraphics::DrawRoundRect(const IColor& c, const IRECT& r, float cr, const IBlend* blend, float thickness) {
  if (DrawCall* call = Record("DrawRoundRect", r, c, blend)) {
    call->thickness = thickness;
    call->radius = cr;
  }
  BeginDraw(c, blend);
  const float h = 0.5f * thickness;
  // The path lies h inside the outer edge, so its radius shrinks by h to keep the outer corner at
  // cr: radius 4 with thickness 2 gives 3. The limit of 0 covers a stroke thicker than twice the
  // radius.
  nvgRoundedRect(Context(), r.L + h, r.T + h, r.W() - thickness, r.H() - thickness, std::max(0.0f, cr - h));
  nvgStrokeWidth(Context(), thickness);
  nvgStroke(Context());
}

void IGraphics::FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3, float y3,
                             const IBlend* blend) {
  Record("FillTriangle",
         {std::min({x1, x2, x3}), std::min({y1, y2, y3}), std::max({x1, x2, x3}), std::max({y1, y2, y3})}, c, blend);
  BeginDraw(c, blend);
  NVGcontext* vg = Context();
  nvgMoveTo(vg, x1, y1);
  nvgLineTo(vg, x2, y2);
  nvgLineTo(vg, x3, y3);
  nvgClosePath(vg);
  nvgFill(vg);
}

void IGraphics::FillEllipse(const IColor& c, const IRECT& r, const IBlend* blend) {
  Record("FillEllipse", r, c, blend);
  BeginDraw(c, blend);
  nvgEllipse(Context(), r.MW(), r.MH(), 0.5f * r.W(), 0.5f * r.H());
  nvgFill(Context());
}

void IGraphics::FillCircle(const IColor& c, float cx, float cy, float radius, const IBlend* blend) {
  FillEllipse(c, {cx - radius, cy - radius, cx + radius, cy + radius}, blend);
}

void IGraphics::DrawArc(const IColor& c, float cx, float cy, float radius, float a1, float a2, const IBlend* blend,
                        float thickness) {
  // The recorded rectangle bounds the full circle on the stroke's centre line; the ink reaches
  // half the thickness beyond it.
  if (DrawCall* call = Record("DrawArc", {cx - radius, cy - radius, cx + radius, cy + radius}, c, blend)) {
    call->thickness = thickness;
    call->angle1 = a1;
    call->angle2 = a2;
  }
  BeginDraw(c, blend);
  // Angles count in degrees clockwise from the top, while NanoVG counts from the right. So 0
  // becomes -90 degrees, which points up, and 90 becomes 0, which points right.
  const auto rad = [](float deg) { return (deg - 90.0f) * kPi / 180.0f; };
  nvgArc(Context(), cx, cy, radius, rad(a1), rad(a2), NVG_CW);
  nvgStrokeWidth(Context(), thickness);
  nvgStroke(Context());
}

void IGraphics::DrawLine(const IColor& c, float x1, float y1, float x2, float y2, const IBlend* blend,
                         float thickness) {
  // The recorded rectangle holds the end points as given, so its left may be greater than its
  // right, and likewise its top and bottom.
  if (DrawCall* call = Record("DrawLine", {x1, y1, x2, y2}, c, blend)) call->thickness = thickness;
  BeginDraw(c, blend);
  nvgMoveTo(Context(), x1, y1);
  nvgLineTo(Context(), x2, y2);
  nvgStrokeWidth(Context(), thickness);
  nvgStroke(Context());
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend) {
  // Null or empty text leaves no trace in the recording either.
  if (!str || !*str) return;
  if (DrawCall* call = Record("DrawText", bounds, text.mFGColor, blend, str)) call->align = text.mAlign;
  NVGcontext* vg = Context();
  nvgFontFace(vg, text.mFont.c_str());
  nvgFontSize(vg, text.mSize);
  nvgTextAlign(vg, NvgAlign(text));
  nvgFillColor(vg, ToNvg(text.mFGColor, blend));
  nvgText(vg, AnchorX(text, bounds), AnchorY(text, bounds), str, nullptr);
}

// Takes bounds as the area to align in and replaces it with the box the text would fill; bounds
// stays as it was when there is no context or no string. The saved and restored NanoVG state lets
// a control measure in the middle of its own Draw.
float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds) const {
  NVGcontext* vg = Context();
  if (!vg || !str) return 0.0f;
  nvgSave(vg);
  // At the drawn pixel size: fontstash rounds each glyph's advance to whole
  // pixels, so a width measured at scale 1 is not the width drawn at 2.
  nvgResetTransform(vg);
  nvgScale(vg, GetTotalScale(), GetTotalScale());
  nvgFontFace(vg, text.mFont.c_str());
  nvgFontSize(vg, text.mSize);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
  float box[4] = {0, 0, 0, 0};
  const float width = *str ? nvgTextBounds(vg, 0.0f, 0.0f, str, nullptr, box) : 0.0f;
  float ascender = 0.0f, descender = 0.0f, lineHeight = 0.0f;
  nvgTextMetrics(vg, &ascender, &descender, &lineHeight);
  nvgRestore(vg);
  // NanoVG's descender is negative, so subtracting adds it: 12 and -3 give 15. The height comes
  // from the font and not from the glyphs, so an empty string has width 0 but a full height.
  const float height = ascender - descender;
  // Centred in 0..100, a text 40 wide starts at 50 - 20 = 30 and its box runs 30..70.
  const float x = text.mAlign == EAlign::Near ? bounds.L : text.mAlign == EAlign::Far ? bounds.R - width : bounds.MW() - 0.5f * width;
  const float y = text.mVAlign == EVAlign::Top ? bounds.T : text.mVAlign == EVAlign::Bottom ? bounds.B - height : bounds.MH() - 0.5f * height;
  bounds = {x, y, x + width, y + height};
  return width;
}

void IGraphics::DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* blend) {
  if (!svg.IsValid()) return;
  Record("DrawSVG", bounds, {}, blend);
  const SvgDocument& doc = *svg.mDoc;
  NVGcontext* vg = Context();
  // Fitted into bounds keeping its aspect, centred.
  const float scale = std::min(bounds.W() / doc.viewW, bounds.H() / doc.viewH);
  nvgSave(vg);
  // NanoVG applies the last transform first: a point is shifted to the view box's origin, scaled,
  // then moved into place. A 10 x 20 view in 40 x 40 bounds gets scale 2 and fills 20 x 40, with
  // 10 free on either side.
  nvgTranslate(vg, bounds.MW() - 0.5f * doc.viewW * scale, bounds.MH() - 0.5f * doc.viewH * scale);
  nvgScale(vg, scale, scale);
  nvgTranslate(vg, -doc.viewX, -doc.viewY);
  for (const SvgShape& shape : doc.shapes) {
    nvgBeginPath(vg);
    for (const SvgSubpath& sub : shape.subpaths) {
      // Each subpath must hold at least one point, since the first pair is read unchecked. The
      // loop goes on from the second pair and passes over an odd number left at the end.
      nvgMoveTo(vg, sub.points[0], sub.points[1]);
      for (size_t i = 2; i + 1 < sub.points.size(); i += 2) nvgLineTo(vg, sub.points[i], sub.points[i + 1]);
      nvgClosePath(vg);
      // The winding applies to the subpath just added, so it is set inside the loop. The fill
      // waits until every subpath is in the path, because a hole can cut into just the path it is
      // part of.
      nvgPathWinding(vg, sub.hole ? NVG_HOLE : NVG_SOLID);
    }
    nvgFillColor(vg, ToNvg(shape.fill, blend));
    nvgFill(vg);
  }
  nvgRestore(vg);
}

// ---- resources

bool IGraphics::LoadFont(const char* fontId, const char* fileName) {
  NVGcontext* vg = Context();
  if (!vg) return false;
  // An id that is already loaded counts as success whatever file is named, and is not listed
  // again, so mFonts gets no second entry for it.
  if (nvgFindFont(vg, fontId) >= 0) return true;
  const EmbeddedFile file = FindEmbeddedFile(fileName);
  if (!file) return false;
  // fontstash only reads the bytes; they live as long as the module.
  if (nvgCreateFontMem(vg, fontId, const_cast<unsigned char*>(file.data), static_cast<int>(file.size), 0) < 0) {
    return false;
  }
  // Remembered so that SetBackend can load the font into the next context.
  mFonts.emplace_back(fontId, fileName);
  return true;
}

ISVG IGraphics::LoadSVG(const char* fileName, const char*, float) {
  const EmbeddedFile file = FindEmbeddedFile(fileName);
  if (!file) return {};
  return {ParseSvg(file.View())};
}

// ---- overlays

Overlay* IGraphics::TopOverlay() const { return mOverlays.empty() ? nullptr : mOverlays.back().get(); }

Overlay* IGraphics::FindOverlay(int kind) const {
  for (const auto& o : mOverlays) {
    if (o->GetKind() == kind) return o.get();
  }
  return nullptr;
}

void IGraphics::OpenOverlay(std::unique_ptr<Overlay> overlay) {
  // The bounds are read before the move empties the pointer.
  MarkRegionDirty(overlay->Bounds());
  mOverlays.push_back(std::move(overlay));
  if (mPlatform) mPlatform->RequestRedraw();
}

// Ownership passes to the caller: keeping the result keeps the overlay alive, dropping it destroys
// the overlay at once. Null when the overlay is not in the list. Its area is marked so that the
// next frame repaints what lay beneath.
std::unique_ptr<Overlay> IGraphics::TakeOverlay(Overlay* overlay) {
  for (auto it = mOverlays.begin(); it != mOverlays.end(); ++it) {
    if (it->get() == overlay) {
      std::unique_ptr<Overlay> taken = std::move(*it);
      mOverlays.erase(it);
      MarkRegionDirty(taken->Bounds());
      if (mPlatform) mPlatform->RequestRedraw();
      return taken;
    }
  }
  return nullptr;
}

void IGraphics::CloseAllOverlays() {
  while (!mOverlays.empty()) {
    // The overlay leaves the list before Abandon runs, so that call no longer finds it there.
    // Testing the list afresh each time, instead of holding an iterator, allows for Abandon
    // changing the list.
    std::unique_ptr<Overlay> overlay = TakeOverlay(mOverlays.back().get());
    overlay->Abandon();
  }
}

void IGraphics::CreatePopupMenu(IControl& owner, IPopupMenu& menu, const IRECT& bounds, int valIdx) {
  // One menu at a time: the open one is destroyed here, without a call to Abandon, and the new one
  // takes its place.
  if (Overlay* open = FindOverlay(Overlay::kMenu)) TakeOverlay(open);
  OpenOverlay(MakePopupMenuOverlay(*this, owner, menu, bounds, valIdx));
}

void IGraphics::CreateTextEntry(IControl& owner, const IText& text, const IRECT& bounds, const char* str, int valIdx) {
  // For text entries the open one wins and the new request is ignored.
  if (FindOverlay(Overlay::kEntry)) return;
  OpenOverlay(MakeTextEntryOverlay(owner, text, bounds, str ? str : "", valIdx));
}

IControl* IGraphics::GetControlInTextEntry() const {
  Overlay* entry = FindOverlay(Overlay::kEntry);
  return entry ? entry->Owner() : nullptr;
}

bool IGraphics::IsPopupMenuOpen() const { return FindOverlay(Overlay::kMenu) != nullptr; }
const IPopupMenu* IGraphics::GetOpenPopupMenu() const {
  const Overlay* menu = FindOverlay(Overlay::kMenu);
  return menu ? menu->Menu() : nullptr;
}
bool IGraphics::IsMessageBoxOpen() const { return FindOverlay(Overlay::kBox) != nullptr; }

EMsgBoxResult IGraphics::ShowMessageBox(const char* str, const char* title, EMsgBoxType type) {
  if (IsMessageBoxOpen()) return kNoResult;
  // The state is shared because this loop reads it after the overlay may already be gone.
  auto state = std::make_shared<MessageBoxState>();
  OpenOverlay(MakeMessageBoxOverlay(*this, str ? str : "", title ? title : "", type, state));
  while (state->open) {
    // Events and frames run inside this call, so other code of the editor can be entered before
    // ShowMessageBox returns. Without a platform, or when no more events can come, the box is
    // withdrawn below and the answer is kNoResult.
    if (!mPlatform || !mPlatform->PumpEvents()) break;
  }
  if (state->open) {
    if (Overlay* box = FindOverlay(Overlay::kBox)) TakeOverlay(box);
    return kNoResult;
  }
  return state->result;
}

void IGraphics::AnswerPopupMenu(int itemIndex) {
  if (Overlay* menu = FindOverlay(Overlay::kMenu)) AnswerPopupMenuOverlay(*this, *menu, itemIndex);
}

void IGraphics::AnswerMessageBox(EMsgBoxResult result) {
  if (Overlay* box = FindOverlay(Overlay::kBox)) AnswerMessageBoxOverlay(*this, *box, result);
}

// ---- services

bool IGraphics::GetTextFromClipboard(std::string& text) {
  text.clear();
  return mPlatform && mPlatform->GetClipboardText(text);
}

bool IGraphics::SetTextInClipboard(const char* text) { return mPlatform && text && mPlatform->SetClipboardText(text); }

// The qualifier is needed: within the class, the plain name would find this method again.
bool IGraphics::OpenURL(const char* url) { return url && iplug::OpenURL(url); }

// Returns the cursor it replaces, so a caller can put it back. The platform hears of real changes
// alone.
ECursor IGraphics::SetMouseCursor(ECursor cursor) {
  const ECursor previous = mCursor;
  mCursor = cursor;
  if (mPlatform && cursor != previous) mPlatform->SetCursor(cursor);
  return previous;
}

// ---- size

int IGraphics::WindowWidth() const { return RoundPixels(static_cast<float>(mWidth) * GetTotalScale()); }
int IGraphics::WindowHeight() const { return RoundPixels(static_cast<float>(mHeight) * GetTotalScale()); }

void IGraphics::Resize(int width, int height, float scale, bool needsPlatformResize) {
  // An unchanged size returns before the callbacks, so a window that reports back the size it was
  // just given does not start another round.
  if (width == mWidth && height == mHeight && scale == mDrawScale) return;
  mWidth = width;
  mHeight = height;
  mDrawScale = scale;
  SetAllControlsDirty();
  MarkRegionDirty(GetBounds());
  // The new size and scale are stored by now, which WindowWidth and WindowHeight rely on. The
  // mOnResized callback runs even when the platform is not asked to resize.
  if (needsPlatformResize && mPlatform) mPlatform->ResizeWindow(WindowWidth(), WindowHeight());
  if (mOnResized) mOnResized(WindowWidth(), WindowHeight());
}

void IGraphics::SetViewSize(int pixelWidth, int pixelHeight) {
  if (pixelWidth == mViewWidth && pixelHeight == mViewHeight) return;
  mViewWidth = std::max(0, pixelWidth);
  mViewHeight = std::max(0, pixelHeight);
  MarkRegionDirty(GetBounds());
}

ViewTransform IGraphics::GetViewTransform() const {
  // Whole pixels, so the picture's edges stay as crisp as at the origin; a
  // view smaller than the picture shows its top left part.
  ViewTransform t;
  // The integer division drops a half pixel: a view of 805 with a picture of 800 leaves 2 pixels
  // on the left and 3 on the right. The limit of 0 pins a picture larger than the view to the top
  // left.
  t.offsetX = static_cast<float>(std::max(0, ViewWidth() - WindowWidth()) / 2);
  t.offsetY = static_cast<float>(std::max(0, ViewHeight() - WindowHeight()) / 2);
  t.scale = GetTotalScale();
  return t;
}

void IGraphics::SetScreenScale(float scale) {
  if (scale > 0.0f && scale != mScreenScale) {
    mScreenScale = scale;
    MarkRegionDirty(GetBounds());
  }
}

// ---- events

IControl* IGraphics::ControlAt(float x, float y) const {
  // Searched from the back, so the control drawn on top is found first. Hidden controls and those
  // that ignore the mouse let the press through to what lies under them.
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
    IControl* c = it->get();
    if (c->IsHidden() || c->GetIgnoreMouse()) continue;
    if (c->IsHit(x, y)) return c;
  }
  return nullptr;
}

void IGraphics::Press(float px, float py, const IMouseMod& mod, bool dbl) {
  const ViewTransform t = GetViewTransform();
  const float x = t.ToBaseX(px);
  const float y = t.ToBaseY(py);
  // The first drag measures its movement from here.
  mLastPx = px;
  mLastPy = py;
  mMouseX = x;
  mMouseY = y;
  if (Overlay* overlay = TopOverlay()) {
    overlay->OnMouseDown(*this, x, y, mod);
    return;
  }
  IControl* c = ControlAt(x, y);
  if (!c) return;
  // The host is told before the control's handler can send a value, and OnMouseUp gives the
  // matching end. Both depend on the control keeping the same parameter index in between.
  if (c->GetParamIdx() >= 0 && mDelegate) mDelegate->BeginInformHostOfParamChangeFromUI(c->GetParamIdx());
  // Set before the handler runs: if the handler removes the controls, the capture is cleared and
  // stays cleared.
  mCapture = c;
  if (dbl) {
    c->OnMouseDblClick(x, y, mod);
  } else {
    c->OnMouseDown(x, y, mod);
  }
}

void IGraphics::OnMouseDown(float px, float py, const IMouseMod& mod) { Press(px, py, mod, false); }
void IGraphics::OnMouseDblClick(float px, float py, const IMouseMod& mod) { Press(px, py, mod, true); }

void IGraphics::OnMouseUp(float px, float py, const IMouseMod& mod) {
  const ViewTransform t = GetViewTransform();
  const float x = t.ToBaseX(px);
  const float y = t.ToBaseY(py);
  IControl* c = mCapture;
  if (!c) return;
  c->OnMouseUp(x, y, mod);
  // The handler may have removed the controls, which clears mCapture and destroys c. So c is
  // touched again just when it is still the capture.
  if (mCapture == c) {
    mCapture = nullptr;
    if (c->GetParamIdx() >= 0 && mDelegate) mDelegate->EndInformHostOfParamChangeFromUI(c->GetParamIdx());
  }
  // An overlay opened by the press does not keep the release from the captured control, but it
  // does hold back the hover update.
  if (!TopOverlay()) UpdateHover(x, y, mod);
}

void IGraphics::OnMouseMove(float px, float py, const IMouseMod& mod) {
  const ViewTransform t = GetViewTransform();
  const float x = t.ToBaseX(px);
  const float y = t.ToBaseY(py);
  mMouseX = x;
  mMouseY = y;
  if (mCapture) {
    // Movement is divided by the scale to give base units: from pixel 100 to 110 at scale 2 is a
    // dX of 5. The capture is served before any overlay, so a drag goes on when one opens.
    const float dX = (px - mLastPx) / t.scale;
    const float dY = (py - mLastPy) / t.scale;
    mLastPx = px;
    mLastPy = py;
    if (dX != 0.0f || dY != 0.0f) mCapture->OnMouseDrag(x, y, dX, dY, mod);
    return;
  }
  mLastPx = px;
  mLastPy = py;
  if (Overlay* overlay = TopOverlay()) {
    overlay->OnMouseMove(*this, x, y);
    return;
  }
  UpdateHover(x, y, mod);
}

void IGraphics::UpdateHover(float x, float y, const IMouseMod& mod) {
  if (!mMouseOverEnabled) return;
  IControl* c = ControlAt(x, y);
  if (c != mHover) {
    // The old control hears that the pointer left before the new one hears that it came. While the
    // pointer stays on one control, OnMouseOver is called for each move.
    if (mHover) mHover->OnMouseOut();
    mHover = c;
  }
  if (c) c->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseWheel(float, float, float delta) {
  if (Overlay* overlay = TopOverlay()) overlay->OnMouseWheel(*this, delta);
}

void IGraphics::OnMouseOut() {
  // A point outside the picture stands for no pointer.
  mMouseX = mMouseY = -1.0f;
  if (mMouseOverEnabled) {
    for (const auto& c : mControls) c->OnMouseOut();
  }
  mHover = nullptr;
  SetMouseCursor(ECursor::ARROW);
}

bool IGraphics::OnKey(Key key, const std::string& text, const IMouseMod& mod) {
  Overlay* overlay = TopOverlay();
  // Keys go to the top overlay alone; false means that nobody used the key.
  return overlay && overlay->OnKey(*this, key, text, mod);
}

// ---- frames

void AddToRegion(std::vector<IRECT>& parts, IRECT r) {
  if (r.Empty()) return;
  // A part that meets another becomes one with it, until none meet.
  for (bool merged = true; merged;) {
    // The search starts over after each merge, since the grown rectangle may meet a part already
    // passed. On the same rows, parts 0..10 and 20..30 with a new 8..22 become 0..22 and then
    // 0..30. Each merge removes one part, so the loop ends.
    merged = false;
    for (auto it = parts.begin(); it != parts.end(); ++it) {
      if (it->Intersects(r)) {
        r = r.Union(*it);
        parts.erase(it);
        merged = true;
        break;
      }
    }
  }
  parts.push_back(r);
}

// Collects and clears in one go, so a caller that does not draw the result loses it. The return
// value is one rectangle around everything; parts, when given, holds separate rectangles that
// leave out clean space between them.
IRECT IGraphics::CheckDirty(std::vector<IRECT>* parts) {
  IRECT region = mPendingRegion;
  if (parts) AddToRegion(*parts, mPendingRegion);
  // Cleared before the controls are asked, so a region marked by an IsDirty override waits for the
  // next frame.
  mPendingRegion = {};
  for (const auto& c : mControls) {
    // Hidden controls are asked too, because the place of one just hidden has to be repainted.
    if (c->IsDirty()) {
      c->ClearDirty();
      const IRECT r = c->GetRECT().GetPadded(kClipGrowth);
      region = region.Union(r);
      if (parts) AddToRegion(*parts, r);
    }
  }
  return region;
}

bool IGraphics::CoversPicture(const IRECT& region) const {
  return region.L <= 0.0f && region.T <= 0.0f && region.R >= static_cast<float>(mWidth) &&
         region.B >= static_cast<float>(mHeight);
}

DrawBackend::Area IGraphics::PixelArea(const IRECT& region) const {
  DrawBackend::Area area{ViewWidth(), ViewHeight(), 0, 0, ViewWidth(), ViewHeight()};
  // The whole picture takes the bands with it.
  if (CoversPicture(region)) return area;
  // The region's pixels, rounded outwards.
  const ViewTransform t = GetViewTransform();
  const auto pixel = [](float v, int limit, bool up) {
    return std::clamp(static_cast<int>(up ? std::ceil(v) : std::floor(v)), 0, limit);
  };
  // At scale 1.5 without an offset, a region of 10..21 covers pixels 15..31.5, so x is 15, the
  // right edge 32 and the width 17. A region outside the view is clamped to a width or height of
  // 0, which makes Draw return early.
  area.x = pixel(t.ToViewX(region.L), area.viewWidth, false);
  area.y = pixel(t.ToViewY(region.T), area.viewHeight, false);
  area.width = std::max(0, pixel(t.ToViewX(region.R), area.viewWidth, true) - area.x);
  area.height = std::max(0, pixel(t.ToViewY(region.B), area.viewHeight, true) - area.y);
  return area;
}

void IGraphics::Draw(const IRECT& requested) {
  mLastDrawn.clear();
  NVGcontext* vg = Context();
  if (!vg) return;
  // A target that loses its pixels between frames gets the whole picture, whatever was asked for.
  IRECT region = mBackend->PreservesContents() ? requested : GetBounds().GetPadded(kClipGrowth);
  const ViewTransform t = GetViewTransform();
  const bool whole = CoversPicture(region);
  const DrawBackend::Area area = PixelArea(region);
  if (area.width <= 0 || area.height <= 0) return;
  if (!whole) {
    // Out to whole pixels: every pixel of the area is drawn anew, none
    // blended with what was there, so the area's pixels never depend on
    // the pixels the target held before.
    region = {t.ToBaseX(static_cast<float>(area.x)), t.ToBaseY(static_cast<float>(area.y)),
              t.ToBaseX(static_cast<float>(area.x + area.width)), t.ToBaseY(static_cast<float>(area.y + area.height))};
  }
  // From here on there must be no early return: EndFrame sends the drawing to GL and, where the
  // back end was given a release step, lets go of the context.
  mBackend->BeginFrame(area);
  nvgResetTransform(vg);
  nvgResetScissor(vg);
  // The frame's origin is the area's top left, so this shift lets the rest count in view pixels:
  // with area.x at 50, view pixel 50 lands on 0.
  nvgTranslate(vg, static_cast<float>(-area.x), static_cast<float>(-area.y));
  if (whole) {
    // A whole picture: the bands of a view larger than it go black too.
    nvgBeginPath(vg);
    nvgRect(vg, 0.0f, 0.0f, static_cast<float>(ViewWidth()), static_cast<float>(ViewHeight()));
    nvgFillColor(vg, nvgRGBA(0, 0, 0, 255));
    nvgFill(vg);
  }
  // The offset comes before the scale because it is in pixels. After both, positions are base
  // units, as the scissor and the controls expect.
  nvgTranslate(vg, t.offsetX, t.offsetY);
  nvgScale(vg, t.scale, t.scale);
  nvgScissor(vg, region.L, region.T, region.W(), region.H());
  // What lies under the region is drawn again from the bottom up.
  nvgBeginPath(vg);
  nvgRect(vg, region.L, region.T, region.W(), region.H());
  nvgFillColor(vg, nvgRGBA(0, 0, 0, 255));
  nvgFill(vg);
  for (const auto& c : mControls) {
    const IRECT clip = c->GetRECT().GetPadded(kClipGrowth);
    // Controls outside the region are skipped, while those that touch it are drawn even when
    // clean, since the black fill has wiped their pixels there.
    if (c->IsHidden() || !clip.Intersects(region)) continue;
    nvgSave(vg);
    // Intersecting, not replacing, keeps the control inside the region as well as its own
    // rectangle. The save and restore around it stop one control's clip, transform or font from
    // reaching the next.
    nvgIntersectScissor(vg, clip.L, clip.T, clip.W(), clip.H());
    c->Draw(*this);
    nvgRestore(vg);
    mLastDrawn.push_back(c.get());
  }
  // Drawn after the controls in the order they were opened, so the overlay that takes the input is
  // also the one on top.
  for (const auto& o : mOverlays) {
    const IRECT clip = o->Bounds().GetPadded(kClipGrowth);
    if (!clip.Intersects(region)) continue;
    nvgSave(vg);
    nvgIntersectScissor(vg, clip.L, clip.T, clip.W(), clip.H());
    o->Draw(*this);
    nvgRestore(vg);
  }
  mBackend->EndFrame();
}

bool IGraphics::OnFrame() {
  // Draws one rectangle around all changes: two small ones in opposite corners repaint nearly the
  // whole picture. Passing parts to CheckDirty and calling Draw for each avoids that.
  const IRECT region = CheckDirty();
  if (region.Empty()) return false;
  Draw(region);
  return true;
}

}  // namespace iplug
