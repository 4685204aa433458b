#pragma once
// What the maker's feed offers this product.
//
// The feed is a JSON object; its member named after the product (the first
// such) is an object whose first `version` member (a.b.c) names the newest
// version and whose first `page` member is the path of the download page on
// the maker's site. A page is 1 to 100 bytes of A-Z a-z 0-9 # - / _, starting
// with one solidus and not two, so the address formed from it stays on the
// maker's site: no other host, no query, no escapes, no dots.
//
// Pure; any thread. Hostile input (oversized, malformed, wrong types) gives
// no offer and nothing else.

#include <optional>
#include <string_view>

#include "services/updates/update_info.h"

namespace quorvellan::updates {

inline constexpr size_t kFeedMaxBytes = 65536;
inline constexpr size_t kPageMaxBytes = 100;

// True for a page path that may follow the maker's site address.
bool IsAcceptablePage(std::string_view page);

// The offer for productKey when the feed names a version newer than
// currentVersion; its url is kMakerSiteAddress followed by the page.
std::optional<UpdateInfo> EvaluateFeed(std::string_view feed, std::string_view productKey,
                                       std::string_view currentVersion);

}  // namespace quorvellan::updates
