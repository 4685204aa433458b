// libFuzzer target for what every instance reads from outside: the update
// cache file (shared on disk, written by any plug-in of the maker or anyone
// else) and the feed document inside it. A cache that parses writes back to
// a text that parses to the same cache; whatever the feed says, an offer has
// a version of the right form and a page on the maker's site.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/updates/maker_data_folder.h"
#include "services/updates/parse_version.h"
#include "services/updates/update_cache.h"
#include "services/updates/update_feed.h"

using namespace quorvellan::updates;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const UpdateCache cache = ParseUpdateCache(text);
  const UpdateCache again = ParseUpdateCache(UpdateCacheText(cache));
  if (again.checkedAt != cache.checkedAt || again.feed != cache.feed) std::abort();

  // The bytes as the feed itself, and as the feed the cache carried.
  for (const std::string_view feed : {text, std::string_view(cache.feed)}) {
    const auto offer = EvaluateFeed(feed, "osmivane", "0.6.3");
    if (!offer) continue;
    if (!ParseVersion(offer->version)) std::abort();
    const std::string_view site = kMakerSiteAddress;
    if (std::string_view(offer->url).substr(0, site.size()) != site ||
        !IsAcceptablePage(std::string_view(offer->url).substr(site.size()))) {
      std::abort();
    }
  }
  return 0;
}
