/*
 * Works from the outside in: the feed's size, its JSON, the product's entry, the two strings, then
 * the versions. The first step that fails ends with no offer, so callers cannot tell a bad feed
 * from an up-to-date product. The address is put together only after the page has passed its byte
 * check.
 */
#include "services/updates/update_feed.h"

#include <string>

#include "services/json/json_reader.h"
#include "services/updates/maker_data_folder.h"
#include "services/updates/parse_version.h"

namespace quorvellan::updates {
namespace {

bool IsPageByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#' || c == '-' ||
         c == '/' || c == '_';
}

// The string of the first member named `key`, or null when that member is
// missing or not a string (a later member of the same name does not count).
const std::string* StringMember(const osmivane::JsonValue& object, std::string_view key) {
  const osmivane::JsonValue* value = object.Find(key);
  if (value == nullptr || value->type != osmivane::JsonType::kString) return nullptr;
  return &value->string;
}

}  // namespace

bool IsAcceptablePage(std::string_view page) {
  if (page.empty() || page.size() > kPageMaxBytes || page[0] != '/') return false;
  // The size test lets a lone solidus through without reading a second byte.
  if (page.size() > 1 && page[1] == '/') return false;
  for (char c : page) {
    if (!IsPageByte(c)) return false;
  }
  return true;
}

std::optional<UpdateInfo> EvaluateFeed(std::string_view feed, std::string_view productKey,
                                       std::string_view currentVersion) {
  if (feed.size() > kFeedMaxBytes) return std::nullopt;
  const auto document = osmivane::ParseJson(feed);
  if (!document) return std::nullopt;
  const osmivane::JsonValue* entry = document->Find(productKey);
  if (entry == nullptr || entry->type != osmivane::JsonType::kObject) return std::nullopt;
  const std::string* version = StringMember(*entry, "version");
  const std::string* page = StringMember(*entry, "page");
  if (version == nullptr || page == nullptr || !IsAcceptablePage(*page)) return std::nullopt;
  const auto offered = ParseVersion(*version);
  const auto current = ParseVersion(currentVersion);
  // The arrays compare part by part as numbers, so 1.10.0 is newer than 1.9.9. An equal or older
  // version gives no offer, nor does a current version that cannot be parsed.
  if (!offered || !current || *offered <= *current) return std::nullopt;
  // Both strings are copied, because the pointers lead into the document, which ends with this
  // function.
  return UpdateInfo{*version, std::string(kMakerSiteAddress) + *page};
}

}  // namespace quorvellan::updates
