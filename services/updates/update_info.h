#pragma once
// The update the maker's feed offers. A plain value.

#include <string>

namespace quorvellan::updates {

struct UpdateInfo {
  std::string version;  // exactly as the feed gives it
  std::string url;      // the maker's site address followed by the feed's page path

  bool operator==(const UpdateInfo&) const = default;
};

}  // namespace quorvellan::updates
