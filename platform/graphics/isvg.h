#pragma once
// iplug::ISVG: a parsed SVG document in the small subset our own artwork
// uses: one <svg> root with width, height and viewBox, and <path> elements
// (optionally inside plain <g> groups) filled with a #rgb or #rrggbb colour,
// fill-opacity allowed, with the path commands M L H V C Q Z in either case.
// Anything else (transforms, strokes, other shapes, gradients, text) makes
// the load fail, so the caller falls back rather than drawing a wrong logo.
// Holes follow the nonzero rule: a subpath wound against its path's first
// subpath is drawn as a hole.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/igraphics_types.h"

namespace iplug {

struct SvgSubpath {
  // Flattened outline, x y pairs in document units.
  std::vector<float> points;
  bool hole = false;
};

struct SvgShape {
  IColor fill;
  std::vector<SvgSubpath> subpaths;
};

struct SvgDocument {
  float width = 0.0f;   // the document's size
  float height = 0.0f;
  float viewX = 0.0f;   // its viewBox
  float viewY = 0.0f;
  float viewW = 0.0f;
  float viewH = 0.0f;
  std::vector<SvgShape> shapes;
};

// Parses bytes of at most 1 MiB; null with a reason when outside the subset.
std::shared_ptr<const SvgDocument> ParseSvg(std::string_view bytes, std::string* error = nullptr);

struct ISVG {
  std::shared_ptr<const SvgDocument> mDoc;
  bool IsValid() const { return mDoc != nullptr; }
  float W() const { return mDoc ? mDoc->width : 0.0f; }
  float H() const { return mDoc ? mDoc->height : 0.0f; }
};

}  // namespace iplug
