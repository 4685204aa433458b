#pragma once
// How the command line names a parameter and a value.
//
// A parameter is named by its index in the controller's list, by its title
// (exactly, else ignoring letter case) or by "id:N" for its parameter id.
//
// A value is, in this order of trying:
// - "norm:X": the normalized value X (0 .. 1) itself;
// - a display text: the normalized value whose getParamStringByValue text
//   is the given one (exactly, else ignoring case). Stepped parameters are
//   tried at every step; continuous ones after the plain number below, on a
//   fine grid, taking the middle of the first run of grid points that show
//   the text;
// - a plain number: the controller's plainParamToNormalized when it offers
//   it (refused when outside the parameter's plain range), rounded to the
//   nearest step of a stepped parameter; without it the range is searched by
//   display text;
// - the controller's own getParamValueByString.

#include <optional>
#include <string>

#include "tools/vst3host/plugin_instance.h"

namespace osmivane::host {

struct ParamLookup {
  const ParamInfo* param = nullptr;  // null on failure
  std::string error;
};

struct ValueLookup {
  std::optional<double> normalized;  // none on failure
  std::string error;
};

ParamLookup FindParameter(const PluginInstance& instance, const std::string& name);
ValueLookup ResolveValue(const PluginInstance& instance, const ParamInfo& param, const std::string& text);

}  // namespace osmivane::host
