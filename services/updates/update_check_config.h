#pragma once
// What the owner of an UpdateCheck passes to it (by move).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/http/http_result.h"

namespace quorvellan::updates {

// When the worker runs its rounds. The defaults are the product's: the first
// round 4 to 10 s after the check is made, then one every 600 to 605 s counted
// from the end of the previous round. Tests shorten them.
struct UpdateTiming {
  std::chrono::milliseconds firstDelay{4000};
  std::chrono::milliseconds firstSpread{6000};  // drawn uniformly, 0 to this, added to firstDelay
  std::chrono::milliseconds pollStep{5000};     // how often the worker looks at the steady clock between rounds
  std::chrono::milliseconds roundInterval{600000};
};

struct UpdateCheckConfig {
  std::string productKey;      // this product's member in the feed
  std::string currentVersion;  // a.b.c
  std::filesystem::path folder;  // the maker's data folder; empty: no folder (nothing is kept, nothing fetched)
  std::string feedUrl;
  // Seconds since 1970-01-01 00:00 UTC. Empty: the system clock.
  std::function<int64_t()> clock;
  // One GET of the feed. Empty: HttpGet with an 8-second timeout.
  std::function<platform::HttpResult(const std::string& url)> httpGet;
  // Asked before each round. Empty: always allowed.
  std::function<bool()> allowed;
  UpdateTiming timing;
};

}  // namespace quorvellan::updates
