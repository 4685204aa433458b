// The SVG subset reader. Every read is bounded by the input's end; numbers
// must be finite; anything outside the subset fails the whole load.

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/graphics/isvg.h"

namespace iplug {

namespace {

// A limit of 1,048,576 bytes; ParseSvg compares with >, so a file of exactly that size is still
// read.
constexpr size_t kMaxSvgBytes = 1 << 20;
constexpr int kCubicSteps = 16;
constexpr int kQuadSteps = 12;

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  bool closing = false;
  bool selfClosing = false;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Pulls one tag at a time out of borrowed text, so the buffer must outlive the reader. It checks
// syntax alone: matching opening and closing tags is left to ParseSvg, which keeps the nesting.
class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : mText(text) {}

  // The next element; nullopt at the end. Sets mError on malformed input.
  std::optional<Element> Next() {
    for (;;) {
      while (mPos < mText.size() && IsSpace(mText[mPos])) ++mPos;
      if (mPos >= mText.size()) return std::nullopt;
      if (mText[mPos] != '<') return Fail("text outside elements");
      // Comments must be tried before the declaration test below, because "<!--" also starts with
      // "<!".
      if (Skip("<?", "?>") || Skip("<!--", "-->")) continue;
      if (mText.substr(mPos, 2) == "<!") return Fail("declarations are not supported");
      return ReadElement();
    }
  }
  std::string mError;

 private:
  // The search for the closing mark starts after the opening one, so the two cannot share
  // characters. Without a closing mark the position goes to the end of the text, and Next then
  // reports the end.
  bool Skip(std::string_view open, std::string_view close) {
    if (mText.substr(mPos, open.size()) != open) return false;
    const size_t end = mText.find(close, mPos + open.size());
    mPos = end == std::string_view::npos ? mText.size() : end + close.size();
    return true;
  }
  // Moving to the end makes a later Next return nullopt too. Since a failure and a normal end both
  // give nullopt, the caller has to look at mError to tell them apart.
  std::optional<Element> Fail(const char* why) {
    mError = why;
    mPos = mText.size();
    return std::nullopt;
  }
  std::string Name() {
    const size_t start = mPos;
    while (mPos < mText.size() && (std::isalnum(static_cast<unsigned char>(mText[mPos])) || mText[mPos] == '-' ||
                                   mText[mPos] == ':' || mText[mPos] == '_')) {
      ++mPos;
    }
    return std::string(mText.substr(start, mPos - start));
  }
  void Spaces() {
    while (mPos < mText.size() && IsSpace(mText[mPos])) ++mPos;
  }
  // Expects mPos on '<' and on success leaves it just past '>'. The text between the quotes is
  // stored as written, without decoding entities, and a repeated attribute keeps its last value.
  std::optional<Element> ReadElement() {
    Element e;
    ++mPos;
    if (mPos < mText.size() && mText[mPos] == '/') {
      e.closing = true;
      ++mPos;
    }
    e.name = Name();
    if (e.name.empty()) return Fail("element without a name");
    for (;;) {
      Spaces();
      if (mPos >= mText.size()) return Fail("unterminated element");
      if (mText[mPos] == '>') {
        ++mPos;
        return e;
      }
      if (mText.substr(mPos, 2) == "/>") {
        mPos += 2;
        e.selfClosing = true;
        return e;
      }
      const std::string key = Name();
      Spaces();
      if (key.empty() || mPos >= mText.size() || mText[mPos] != '=') return Fail("malformed attribute");
      ++mPos;
      Spaces();
      if (mPos >= mText.size() || (mText[mPos] != '"' && mText[mPos] != '\'')) return Fail("unquoted attribute");
      const char quote = mText[mPos++];
      // The value ends at the same kind of quote that opened it, so the other kind may appear
      // inside.
      const size_t end = mText.find(quote, mPos);
      if (end == std::string_view::npos) return Fail("unterminated attribute");
      e.attributes[key] = std::string(mText.substr(mPos, end - mPos));
      mPos = end + 1;
    }
  }

  std::string_view mText;
  size_t mPos = 0;
};

// Takes the whole string or nothing: "12px" gives 12 when allowPx is set and nullopt otherwise,
// and "12 " fails because of the trailing space. An empty string fails as well, which is how
// ParseSvg catches a missing width or height.
std::optional<float> ParseNumber(const std::string& text, bool allowPx) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const float v = std::strtof(begin, &end);
  if (end == begin || !std::isfinite(v)) return std::nullopt;
  std::string_view rest(end);
  if (allowPx && rest == "px") rest = {};
  if (!rest.empty()) return std::nullopt;
  return v;
}

// Accepts #rgb and #rrggbb; names and other notations give nullopt. The alpha comes from the
// caller because opacity is a separate attribute.
std::optional<IColor> ParseColour(const std::string& text, int alpha) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (text.size() != 4 && text.size() != 7) return std::nullopt;
  if (text[0] != '#') return std::nullopt;
  int v[6];
  const size_t n = text.size() - 1;
  for (size_t i = 0; i < n; ++i) {
    v[i] = hex(text[i + 1]);
    if (v[i] < 0) return std::nullopt;
  }
  // Multiplying by 17 repeats the hex digit: "#f80" gives 15*17 = 255, 8*17 = 136 and 0, the same
  // as "#ff8800".
  if (n == 3) return IColor(alpha, v[0] * 17, v[1] * 17, v[2] * 17);
  return IColor(alpha, v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
}

// Reads path data into flattened subpaths.
class PathReader {
 public:
  // Keeps a reference, so the string must live until Read returns. ParseSvg passes one held by the
  // current element.
  explicit PathReader(const std::string& d) : mD(d) {}

  bool Read(std::vector<SvgSubpath>& out) {
    char command = 0;
    for (;;) {
      Separators();
      if (mPos >= mD.size()) break;
      const char c = mD[mPos];
      if (std::isalpha(static_cast<unsigned char>(c))) {
        command = c;
        ++mPos;
        if (command == 'Z' || command == 'z') {
          Close(out);
          continue;
        }
      } else if (command == 0 || command == 'Z' || command == 'z') {
        // A number needs a command to belong to, so data that starts with one, or has one straight
        // after Z, is refused.
        return false;
      }
      // Reached with a new letter or with numbers that repeat the previous command. Each
      // successful segment consumes at least one number, so the loop keeps advancing.
      if (!Segment(command, out)) return false;
      // A moveto's further pairs are linetos.
      if (command == 'M') command = 'L';
      if (command == 'm') command = 'l';
    }
    // The last subpath may lack a Z; it is stored here as if closed. Empty data succeeds and
    // leaves the list empty.
    Close(out);
    return true;
  }

 private:
  void Separators() {
    while (mPos < mD.size() && (IsSpace(mD[mPos]) || mD[mPos] == ',')) ++mPos;
  }
  // Separators are optional because strtof stops where a number can no longer continue: "10-5"
  // reads as 10 and -5, and "1.5.5" as 1.5 and .5. The terminating null of mD stops the last
  // conversion.
  bool Number(float& v) {
    Separators();
    if (mPos >= mD.size()) return false;
    const char* begin = mD.c_str() + mPos;
    char* end = nullptr;
    v = std::strtof(begin, &end);
    if (end == begin || !std::isfinite(v)) return false;
    mPos += static_cast<size_t>(end - begin);
    return true;
  }
  bool Numbers(float* v, int n) {
    for (int i = 0; i < n; ++i) {
      if (!Number(v[i])) return false;
    }
    return true;
  }
  void Point(float x, float y) {
    mCurrent.points.push_back(x);
    mCurrent.points.push_back(y);
    mX = x;
    mY = y;
  }
  void Close(std::vector<SvgSubpath>& out) {
    // Six floats are three points, the fewest that enclose an area; shorter subpaths are dropped.
    if (mCurrent.points.size() >= 6) out.push_back(std::move(mCurrent));
    mCurrent = {};
    // Closing returns the current point to the subpath's start, which is where a relative command
    // after Z measures from.
    mX = mStartX;
    mY = mStartY;
  }
  bool Segment(char command, std::vector<SvgSubpath>& out) {
    const bool rel = std::islower(static_cast<unsigned char>(command));
    // The base for relative coordinates is fixed before any point is added. Close and Point both
    // move mX and mY, so reading them later would shift an 'm' after an open subpath and the
    // control points of a curve.
    const float ox = rel ? mX : 0.0f;
    const float oy = rel ? mY : 0.0f;
    float v[6];
    switch (std::toupper(static_cast<unsigned char>(command))) {
      case 'M':
        if (!Numbers(v, 2)) return false;
        // Numbers are read first so that a malformed moveto fails before the previous subpath is
        // stored.
        Close(out);
        mStartX = ox + v[0];
        mStartY = oy + v[1];
        Point(mStartX, mStartY);
        return true;
      case 'L':
        if (!Numbers(v, 2)) return false;
        Point(ox + v[0], oy + v[1]);
        return true;
      case 'H':
        if (!Numbers(v, 1)) return false;
        Point(ox + v[0], mY);
        return true;
      case 'V':
        if (!Numbers(v, 1)) return false;
        Point(mX, oy + v[0]);
        return true;
      case 'C': {
        if (!Numbers(v, 6)) return false;
        // The curve's start is saved because each Point call below overwrites mX and mY.
        const float x0 = mX, y0 = mY;
        // Starts at 1 since the start point is already in the list. At the last step t is 1 and u
        // is 0, so the curve lands on its end point.
        for (int i = 1; i <= kCubicSteps; ++i) {
          const float t = static_cast<float>(i) / kCubicSteps, u = 1.0f - t;
          const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
          Point(a * x0 + b * (ox + v[0]) + c * (ox + v[2]) + d * (ox + v[4]),
                a * y0 + b * (oy + v[1]) + c * (oy + v[3]) + d * (oy + v[5]));
        }
        return true;
      }
      case 'Q': {
        if (!Numbers(v, 4)) return false;
        const float x0 = mX, y0 = mY;
        // For a start of 0, a control value of 10 and an end of 0, step 6 of 12 has t = 0.5 and
        // gives 2*0.5*0.5*10 = 5.
        for (int i = 1; i <= kQuadSteps; ++i) {
          const float t = static_cast<float>(i) / kQuadSteps, u = 1.0f - t;
          Point(u * u * x0 + 2 * u * t * (ox + v[0]) + t * t * (ox + v[2]),
                u * u * y0 + 2 * u * t * (oy + v[1]) + t * t * (oy + v[3]));
        }
        return true;
      }
      default:
        return false;
    }
  }

  const std::string& mD;
  size_t mPos = 0;
  SvgSubpath mCurrent;
  float mX = 0.0f, mY = 0.0f, mStartX = 0.0f, mStartY = 0.0f;
};

// Shoelace sum over the closed polygon, where the sign tells the winding direction. The square
// (0,0) (10,0) (10,10) (0,10) sums to 200 and gives 100; the same points in reverse give -100.
// Products are summed in double to limit rounding loss.
float SignedArea(const std::vector<float>& p) {
  double area = 0.0;
  const size_t n = p.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    area += static_cast<double>(p[2 * i]) * p[2 * j + 1] - static_cast<double>(p[2 * j]) * p[2 * i + 1];
  }
  return static_cast<float>(area * 0.5);
}

// Turns an unlisted attribute into a failed load instead of ignoring it, so drawing cannot
// silently differ from the source.
bool OnlyKeys(const Element& e, std::initializer_list<const char*> keys) {
  for (const auto& [key, value] : e.attributes) {
    bool known = false;
    for (const char* k : keys) known = known || key == k;
    if (!known) return false;
  }
  return true;
}

// The paint in force at one nesting level. ParseSvg copies the parent's entry and lets ApplyPaint
// change the copy.
struct Paint {
  std::string fill = "#000000";
  float opacity = 1.0f;
};

// A fill replaces the inherited one, while opacity multiplies it: 0.5 on a group and 0.5 on its
// path give 0.25. On failure the paint may be partly changed, so callers must discard it.
bool ApplyPaint(const Element& e, Paint& paint) {
  if (auto it = e.attributes.find("fill"); it != e.attributes.end()) paint.fill = it->second;
  if (auto it = e.attributes.find("fill-opacity"); it != e.attributes.end()) {
    auto v = ParseNumber(it->second, false);
    if (!v || *v < 0.0f || *v > 1.0f) return false;
    paint.opacity *= *v;
  }
  if (auto it = e.attributes.find("fill-rule"); it != e.attributes.end() && it->second != "nonzero") return false;
  return true;
}

}  // namespace

std::shared_ptr<const SvgDocument> ParseSvg(std::string_view bytes, std::string* error) {
  // The error pointer may be null; the result is then the sole sign of failure.
  auto fail = [error](std::string why) -> std::shared_ptr<const SvgDocument> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (bytes.size() > kMaxSvgBytes) return fail("file too large");
  XmlReader reader(bytes);
  auto doc = std::make_shared<SvgDocument>();
  // One entry for the root plus one for each open group, so its size also serves as the nesting
  // depth.
  std::vector<Paint> paints;
  bool root = false;
  bool ended = false;
  while (auto e = reader.Next()) {
    if (ended) return fail("content after the document");
    if (!root) {
      if (e->name != "svg" || e->closing || e->selfClosing) return fail("no <svg> root");
      if (!OnlyKeys(*e, {"xmlns", "width", "height", "viewBox", "version", "id"})) return fail("unsupported svg attribute");
      // Indexing adds an empty value for a missing attribute, which ParseNumber refuses. The key
      // check has to come first, as it looks at the attributes actually written.
      const auto w = ParseNumber(e->attributes["width"], true);
      const auto h = ParseNumber(e->attributes["height"], true);
      if (!w || !h || *w <= 0.0f || *h <= 0.0f) return fail("bad width or height");
      doc->width = *w;
      doc->height = *h;
      // Without a viewBox, the view is the document's own size.
      doc->viewW = *w;
      doc->viewH = *h;
      if (auto it = e->attributes.find("viewBox"); it != e->attributes.end()) {
        std::string box = it->second;
        // strtof skips leading spaces but not commas, so "0,0,24,24" becomes "0 0 24 24" before
        // reading.
        for (char& c : box) c = c == ',' ? ' ' : c;
        float v[4];
        const char* p = box.c_str();
        for (float& x : v) {
          char* end = nullptr;
          x = std::strtof(p, &end);
          if (end == p || !std::isfinite(x)) return fail("bad viewBox");
          p = end;
        }
        if (v[2] <= 0.0f || v[3] <= 0.0f) return fail("bad viewBox");
        doc->viewX = v[0];
        doc->viewY = v[1];
        doc->viewW = v[2];
        doc->viewH = v[3];
      }
      root = true;
      paints.push_back({});
      continue;
    }
    if (e->closing) {
      // The root may close when its own entry is the last one left; an open group makes this
      // "unbalanced".
      if (e->name == "svg" && paints.size() == 1) {
        ended = true;
      } else if (e->name == "g" && paints.size() > 1) {
        paints.pop_back();
      } else {
        return fail("unbalanced </" + e->name + ">");
      }
      continue;
    }
    if (e->name == "g") {
      if (!OnlyKeys(*e, {"id", "fill", "fill-opacity"})) return fail("unsupported group attribute");
      Paint paint = paints.back();
      if (!ApplyPaint(*e, paint)) return fail("bad group paint");
      // A self-closing group has no closing tag to pop its entry, so pushing one would unbalance
      // the stack.
      if (!e->selfClosing) paints.push_back(paint);
      continue;
    }
    if (e->name != "path") return fail("unsupported element <" + e->name + ">");
    if (!OnlyKeys(*e, {"id", "d", "fill", "fill-opacity", "fill-rule"})) return fail("unsupported path attribute");
    Paint paint = paints.back();
    if (!ApplyPaint(*e, paint)) return fail("bad path paint");
    // Opacity 0.25 gives 63.75, rounded to an alpha of 64. The fill is parsed here and not on the
    // group, so a bad group colour fails once a path uses it.
    const auto colour = ParseColour(paint.fill, static_cast<int>(std::lround(paint.opacity * 255.0f)));
    if (!colour) return fail("unsupported fill \"" + paint.fill + "\"");
    SvgShape shape;
    shape.fill = *colour;
    if (!PathReader(e->attributes["d"]).Read(shape.subpaths)) return fail("bad path data");
    if (!shape.subpaths.empty()) {
      // The first subpath sets the outer direction, and those wound the other way become holes:
      // areas of 100 and -16 make the second a hole. Zero area counts as positive.
      const bool firstPositive = SignedArea(shape.subpaths.front().points) >= 0.0f;
      for (auto& sub : shape.subpaths) sub.hole = (SignedArea(sub.points) >= 0.0f) != firstPositive;
    }
    doc->shapes.push_back(std::move(shape));
    if (!e->selfClosing) return fail("<path> must be self-closing");
  }
  // Checked before the missing end tag, since a syntax error also stops the loop early and its
  // message is more specific.
  if (!reader.mError.empty()) return fail(reader.mError);
  if (!ended) return fail("unterminated document");
  return doc;
}

}  // namespace iplug
