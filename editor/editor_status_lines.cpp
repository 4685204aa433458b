// The editor's records in words, for hosts and scripts without an editor:
// the three state lines, FORMAT, DRIFT, the feed name with its note and
// warning, and the track list as the track picker offers it.

#include "editor/feed_name_binding.h"
#include "editor/state_lines.h"
#include "editor/stream_panel_texts.h"
#include "plugin/editor_plugin.h"

namespace osmivane {
namespace {

const char* LevelWord(int32_t level) {
  switch (level) {
    case stream_panel::kStateOk: return "ok";
    case stream_panel::kStateBusy: return "busy";
    case stream_panel::kStateError: return "error";
    default: return "idle";
  }
}

std::string Line(const char* what, const stream_panel::StateLine& s) {
  std::string line = std::string(what) + ": [" + LevelWord(s.level) + "] " + s.title;
  if (!s.detail.empty()) line += " \xC2\xB7 " + s.detail;
  return line + "\n";
}

// As the track picker lists it when the menu opens.
std::string TrackItemText(const stream_panel::TrackPickerControl::Item& item, size_t number) {
  if (number > stream_panel::TrackPickerControl::kPickable) return item.label + " \xC2\xB7 past the eight Osmivane can pick";
  return item.playable ? item.label : item.label + " \xC2\xB7 not played";
}

}  // namespace

std::string editor::EditorStatusLines(const EditorPlugin& p) {
  std::string lines = Line("ndi send line", NdiSendStateLine(p)) + Line("srt send line", SrtSendStateLine(p)) +
                      Line("receive line", ReceiveStateLine(p));
  lines += "format line: " + ReceiveFormatText(p) + "\n";
  lines += "drift line: " + DriftText(p) + "\n";
  const stream_panel::FeedName feed = FeedNameBinding(p);
  lines += "feed name: " + feed.name + "\n";
  lines += std::string(feed.noteIsError ? "feed error: " : "feed note: ") + feed.note + "\n";
  if (!feed.warning.empty()) lines += "feed warning: " + feed.warning + "\n";
  const auto items = TrackItems(p);
  for (size_t i = 0; i < items.size(); ++i) lines += "track item: " + TrackItemText(items[i], i + 1) + "\n";
  return lines;
}

}  // namespace osmivane
