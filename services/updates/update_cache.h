#pragma once
// "updates.json", the cache that every plug-in of the maker sharing the data
// folder reads and writes: when the last fetch was tried and the last feed
// document that was accepted.
//
// On disk it is one line and an LF:
//   {"version":1,"checked_at":<decimal>,"feed":<the feed as a JSON string>}
// The feed is kept byte for byte, so it may be up to kFeedMaxBytes long; as a
// JSON string a valid JSON document at most doubles (its only bytes below
// 0x20 are tab, LF and CR, each written as two bytes, like the quotation mark
// and the backslash). kUpdateCacheMaxBytes covers that whole line, and the
// cache is read under that ceiling, so a large feed never makes the cache
// unreadable (which would let every instance fetch on every round).
//
// Pure text functions; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/updates/update_feed.h"

namespace quorvellan::updates {

inline constexpr const char* kUpdateCacheName = "updates.json";
inline constexpr int64_t kFetchIntervalSeconds = 600;
// {"version":1,"checked_at":-9223372036854775808,"feed":""} and an LF, plus the quoted feed's growth.
inline constexpr size_t kUpdateCacheMaxBytes = 2 * kFeedMaxBytes + 128;

struct UpdateCache {
  int64_t checkedAt = 0;  // seconds since 1970 of the last fetch attempt; 0 when none is recorded
  std::string feed;       // the last accepted feed document; empty when none

  bool operator==(const UpdateCache&) const = default;
};

// The one-line text of the cache file.
std::string UpdateCacheText(const UpdateCache& cache);

// The cache the text describes. What is not usable keeps its default: a
// `checked_at` that is not a whole number within the 64-bit range counts as
// 0, a `feed` that is not a string of at most kFeedMaxBytes holding a JSON
// document counts as empty, and a text that is not a JSON object of at most
// kUpdateCacheMaxBytes gives the defaults.
UpdateCache ParseUpdateCache(std::string_view text);

// True when a fetch recorded at checkedAt happened less than
// kFetchIntervalSeconds before now. A checkedAt in the future (the clock was
// set back) is not recent; the difference is range-checked, so extreme values
// of either count as long ago.
bool FetchedRecently(int64_t checkedAt, int64_t now);

}  // namespace quorvellan::updates
