/*
 * Turns the cache into its JSON line and back, and judges how old a recorded fetch is. Parsing
 * reports no failure: the two members are checked separately, so a bad one leaves the other
 * usable.
 */
#include "services/updates/update_cache.h"

#include <optional>

#include "services/json/json_reader.h"
#include "services/json/json_writer.h"

namespace quorvellan::updates {
namespace {

// -2^63 and 2^63 are exact doubles; every double in [-2^63, 2^63) converts
// to int64_t without overflow (anything outside, infinities and NaN fail
// these comparisons or the first one).
constexpr double kInt64Low = -9223372036854775808.0;
constexpr double kInt64High = 9223372036854775808.0;

std::optional<int64_t> WholeInt64(double number) {
  if (!(number >= kInt64Low && number < kInt64High)) return std::nullopt;
  const auto whole = static_cast<int64_t>(number);
  // The cast drops the fraction: 12.5 becomes 12, compares unequal and is refused.
  if (static_cast<double>(whole) != number) return std::nullopt;
  return whole;
}

}  // namespace

std::string UpdateCacheText(const UpdateCache& cache) {
  return "{\"version\":1,\"checked_at\":" + std::to_string(cache.checkedAt) +
         ",\"feed\":" + osmivane::JsonQuote(cache.feed) + "}\n";
}

UpdateCache ParseUpdateCache(std::string_view text) {
  UpdateCache cache;
  if (text.size() > kUpdateCacheMaxBytes) return cache;
  const auto document = osmivane::ParseJson(text);
  if (!document || document->type != osmivane::JsonType::kObject) return cache;
  if (const osmivane::JsonValue* at = document->Find("checked_at"); at && at->type == osmivane::JsonType::kNumber) {
    cache.checkedAt = WholeInt64(at->number).value_or(0);
  }
  // The feed is parsed only to prove that it is JSON; the text itself is kept, not the parsed
  // tree.
  if (const osmivane::JsonValue* feed = document->Find("feed");
      feed && feed->type == osmivane::JsonType::kString && feed->string.size() <= kFeedMaxBytes &&
      osmivane::ParseJson(feed->string)) {
    cache.feed = feed->string;
  }
  return cache;
}

bool FetchedRecently(int64_t checkedAt, int64_t now) {
  int64_t elapsed = 0;
  // With now at 1 and checkedAt at -2^63 the difference does not fit in 64 bits, so the fetch
  // counts as old.
  if (__builtin_sub_overflow(now, checkedAt, &elapsed)) return false;
  return elapsed >= 0 && elapsed < kFetchIntervalSeconds;
}

}  // namespace quorvellan::updates
