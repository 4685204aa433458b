/*
 * ListControls copies what it needs from each control into plain entries, and FormatControlList
 * works from those alone, without the graphics.
 */
#include "editor/layout/control_list.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "plugin/editor_plugin.h"

namespace osmivane {

namespace {

std::string Demangled(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter; when it fails, the
  // raw type name is used.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string text = status == 0 && name ? name.get() : type.name();
  // Each prefix is cut only at the very start, so "osmivane::stream_panel::ShadeControl" becomes
  // "stream_panel::ShadeControl" and names from other namespaces stay whole.
  for (const char* prefix : {"osmivane::", "iplug::"}) {
    const std::string p(prefix);
    if (text.rfind(p, 0) == 0) text.erase(0, p.size());
  }
  return text;
}

std::string Number(float v) {
  char buffer[32];
  // %g drops trailing zeros and keeps six significant digits: 880.0f prints as "880", 11.5f as
  // "11.5".
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
  return buffer;
}

}  // namespace

std::string ControlClassName(const iplug::IControl& control) {
  // typeid on a reference to a polymorphic type gives the object's own class, not IControl.
  return Demangled(typeid(control));
}

std::vector<ControlEntry> ListControls(const iplug::IGraphics& g) {
  std::vector<ControlEntry> entries;
  for (int i = 0; i < g.NControls(); ++i) {
    const iplug::IControl& c = *g.GetControl(i);
    entries.push_back({ControlClassName(c), c.GetRECT(), c.GetTag(), c.GetParamIdx()});
  }
  return entries;
}

std::string FormatControlList(const std::vector<ControlEntry>& entries) {
  std::string out;
  for (const ControlEntry& e : entries) {
    out += e.className + " (" + Number(e.rect.L) + "," + Number(e.rect.T) + "," + Number(e.rect.R) + "," +
           Number(e.rect.B) + ") tag " + (e.tag < 0 ? std::string("-") : std::to_string(e.tag)) + " param " +
           (e.param < 0 ? std::string("-") : std::to_string(e.param)) + "\n";
  }
  return out;
}

std::string editor::DescribeEditorControls(const iplug::IGraphics& g) { return FormatControlList(ListControls(g)); }

}  // namespace osmivane
