#pragma once
// stream_panel::FeedName: what the NDI send column shows under "FEED NAME":
// the name the feed goes out under, the note below it (or the sender's
// error, then noteIsError) and a name-clash warning; empty texts are not
// drawn. Built afresh on every poll by FeedNameBinding.

#include <string>

namespace osmivane::stream_panel {

struct FeedName {
  std::string name;
  std::string note;
  std::string warning;
  bool noteIsError = false;
  friend bool operator==(const FeedName&, const FeedName&) = default;
};

}  // namespace osmivane::stream_panel
