/*
 * Turns the parameter and value texts typed on the command line into a parameter record and a
 * normalized value. FindParameter comes first, and the record it finds is handed to ResolveValue,
 * which tries its readings from the most to the least specific and stops at the first that fits.
 * Both ask the live plug-in for its texts and conversions, so the answers hold for its present
 * set-up. The record points into the instance's own list and must not outlive it. Failures come
 * back as a text for the user.
 */
#include "tools/host/param_value.h"

#include <algorithm>
#include <cmath>

#include "tools/vst3host/text.h"

namespace osmivane::host {
namespace {

// Continuous parameters are searched on this many steps of the range.
constexpr int kSearchSteps = 20000;
// Stepped parameters with more steps than this are searched like continuous ones.
constexpr int kMaxEnumeratedSteps = 100000;

std::optional<double> MatchSteps(const PluginInstance& instance, const ParamInfo& param, const std::string& text,
                                 bool ignoreCase) {
  // Both ends count, so 4 steps give the five values 0, 0.25, 0.5, 0.75 and 1. If several steps
  // show the same text, the lowest wins. The division needs `steps` above 0, which ByDisplayText
  // checks.
  for (int k = 0; k <= param.steps; ++k) {
    const double n = static_cast<double>(k) / param.steps;
    const auto shown = instance.DisplayText(param.id, n);
    if (shown && (ignoreCase ? EqualsIgnoreCase(*shown, text) : *shown == text)) return n;
  }
  return std::nullopt;
}

std::optional<double> SearchRange(const PluginInstance& instance, const ParamInfo& param, const std::string& text,
                                  bool ignoreCase) {
  int first = -1;
  int last = -1;
  for (int k = 0; k <= kSearchSteps; ++k) {
    const auto shown = instance.DisplayText(param.id, static_cast<double>(k) / kSearchSteps);
    const bool match = shown && (ignoreCase ? EqualsIgnoreCase(*shown, text) : *shown == text);
    if (match) {
      if (first < 0) first = k;
      last = k;
    } else if (first >= 0) {
      break;
    }
  }
  if (first < 0) return std::nullopt;
  // The middle keeps the value away from the edges where the text changes: a run from 5000 to 5010
  // gives 5005 / 20000 = 0.25025.
  return (static_cast<double>(first) + static_cast<double>(last)) / 2.0 / kSearchSteps;
}

std::optional<double> ByDisplayText(const PluginInstance& instance, const ParamInfo& param, const std::string& text,
                                    bool steppedOnly) {
  const bool stepped = param.steps > 0 && param.steps <= kMaxEnumeratedSteps;
  if (stepped) {
    // The exact pass covers the whole range before letter case is ignored, so "A" is not taken for
    // an earlier "a".
    if (auto n = MatchSteps(instance, param, text, false)) return n;
    return MatchSteps(instance, param, text, true);
  }
  if (steppedOnly) return std::nullopt;
  if (auto n = SearchRange(instance, param, text, false)) return n;
  return SearchRange(instance, param, text, true);
}

double SnapToStep(const ParamInfo& param, double normalized) {
  normalized = std::clamp(normalized, 0.0, 1.0);
  if (param.steps <= 0) return normalized;
  // With 4 steps, 0.3 becomes round(1.2) / 4 = 0.25.
  return std::round(normalized * param.steps) / param.steps;
}

ValueLookup Fail(std::string error) { return ValueLookup{std::nullopt, std::move(error)}; }

}  // namespace

ParamLookup FindParameter(const PluginInstance& instance, const std::string& name) {
  const auto& params = instance.Parameters();
  if (name.rfind("id:", 0) == 0) {
    if (auto id = ParseInteger(name.substr(3)); id && *id >= 0) {
      if (const ParamInfo* p = instance.FindParam(static_cast<v3_param_id>(*id))) return {p, {}};
    }
    return {nullptr, "no parameter has the id " + name.substr(3)};
  }
  // A text that reads as an integer is an index and nothing else: a parameter titled "3" is not
  // found by that title here.
  if (auto index = ParseInteger(name)) {
    for (const ParamInfo& p : params) {
      if (p.index == *index) return {&p, {}};
    }
    return {nullptr, "no parameter has the index " + name + " (0 .. " + std::to_string(params.size() - 1) + ")"};
  }
  for (const ParamInfo& p : params) {
    if (p.name == name) return {&p, {}};
  }
  for (const ParamInfo& p : params) {
    if (EqualsIgnoreCase(p.name, name)) return {&p, {}};
  }
  return {nullptr, "no parameter is named \"" + name + "\""};
}

ValueLookup ResolveValue(const PluginInstance& instance, const ParamInfo& param, const std::string& text) {
  if (text.rfind("norm:", 0) == 0) {
    const auto n = ParseNumber(text.substr(5));
    if (!n || *n < 0.0 || *n > 1.0) return Fail("\"" + text + "\" is not a normalized value 0 .. 1");
    return {*n, {}};
  }
  // Step texts go before plain numbers, so a step that shows "2" is chosen even where the plain
  // value 2 lies elsewhere.
  if (auto n = ByDisplayText(instance, param, text, true)) return {*n, {}};

  if (const auto plain = ParseNumber(text)) {
    if (const auto n = instance.PlainToNormalized(param.id, *plain)) {
      const auto lo = instance.NormalizedToPlain(param.id, 0.0);
      const auto hi = instance.NormalizedToPlain(param.id, 1.0);
      if (lo && hi) {
        // The plain range may run downwards, so its ends are sorted before the check. The slack
        // forgives rounding: a range of 0 to 1000 allows 0.000001 beyond either end.
        const double min = std::min(*lo, *hi);
        const double max = std::max(*lo, *hi);
        const double slack = 1e-9 * std::max(1.0, max - min);
        if (*plain < min - slack || *plain > max + slack) {
          return Fail(text + " is outside the range of \"" + param.name + "\" (" + FormatNumber(min) + " .. " +
                      FormatNumber(max) + ")");
        }
      }
      if (std::isfinite(*n)) return {SnapToStep(param, *n), {}};
    }
  }
  if (auto n = ByDisplayText(instance, param, text, false)) return {*n, {}};
  if (auto n = instance.ValueForText(param.id, text); n && std::isfinite(*n) && *n >= 0.0 && *n <= 1.0) {
    return {SnapToStep(param, *n), {}};
  }
  const auto low = instance.DisplayText(param.id, 0.0);
  const auto high = instance.DisplayText(param.id, 1.0);
  return Fail("no value of \"" + param.name + "\" shows as \"" + text + "\" (it shows \"" + low.value_or("?") +
              "\" .. \"" + high.value_or("?") + "\")");
}

}  // namespace osmivane::host
