#pragma once
// FeedNameBinding: the NDI send column's feed name, its note and its
// name-clash warning, from the host's track name, the NDI sender's names,
// status, error and numbered flag, and the plug-in's clash flag. The words
// are chosen by FeedNameFrom, which needs no plug-in. UI thread.

#include <string>

#include "editor/controls/feed_name.h"
#include "transport/ndi/ndi_sender.h"

namespace osmivane {

class EditorPlugin;

// What the feed-name record is made of, as read in one poll.
struct FeedNameSources {
  std::string fromHost;    // EditorPlugin::FeedNameFromHost
  std::string sourceName;  // NdiSender::SourceName: as the runtime publishes it
  std::string feedName;    // NdiSender::FeedName: as asked, made unique here
  std::string error;       // NdiSender::Error
  ndi::NdiSenderStatus status = ndi::kNdiSendIdle;
  bool numbered = false;   // the runtime published a numbered form
  bool clash = false;      // another instance here wants the same name
};

stream_panel::FeedName FeedNameFrom(const FeedNameSources& in);
stream_panel::FeedName FeedNameBinding(const EditorPlugin& plugin);

}  // namespace osmivane
