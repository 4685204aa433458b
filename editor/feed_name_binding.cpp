/*
 * FeedNameBinding reads the plug-in and its NDI sender into one record, and FeedNameFrom turns
 * that record into words. Note and warning are chosen separately, so an error can stand beside a
 * clash warning.
 */
#include "editor/feed_name_binding.h"

#include "plugin/editor_plugin.h"

namespace osmivane {

stream_panel::FeedName FeedNameFrom(const FeedNameSources& in) {
  stream_panel::FeedName out;
  // First non-empty name wins: with no source name, a feed name "Bass 2" shows even when the host
  // says "Bass".
  out.name = !in.sourceName.empty() ? in.sourceName : !in.feedName.empty() ? in.feedName : in.fromHost;
  if (in.status == ndi::kNdiSendUnavailable || in.status == ndi::kNdiSendRetrying) {
    out.note = in.error;
    out.noteIsError = true;
  } else if (in.fromHost == "Osmivane") {
    out.note = "The host gives no track name, so the feed is called Osmivane.";
  } else {
    out.note = "Follows the track name. Renaming the track renames the feed.";
  }
  // A clash outranks the numbered form: when both flags are set, only the clash is told.
  if (in.clash) {
    out.warning = "Another Osmivane here also sends \"" + in.fromHost + "\". This one is \"" + in.feedName +
                  "\". After a reopen the two can swap: give the tracks unique names.";
  } else if (in.numbered) {
    out.warning = "Another program on this computer already sends \"" + in.feedName +
                  "\", so this one is numbered. Give the track a name of its own.";
  }
  return out;
}

stream_panel::FeedName FeedNameBinding(const EditorPlugin& plugin) {
  const ndi::NdiSender& s = plugin.NdiSendTransport();
  FeedNameSources in;
  in.fromHost = plugin.FeedNameFromHost();
  in.sourceName = s.SourceName();
  in.feedName = s.FeedName();
  in.error = s.Error();
  in.status = s.Status();
  in.numbered = s.NameNumbered();
  in.clash = plugin.NdiNameClash();
  return FeedNameFrom(in);
}

}  // namespace osmivane
