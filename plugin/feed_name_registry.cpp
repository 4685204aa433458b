/*
 * Hands out feed names that are unique among the entries of one map, keyed by instance address.
 * Claim stores the wanted name beside the one given, so IsContested can compare wishes while
 * Published compares results.
 */
#include "plugin/feed_name_registry.h"

#include <algorithm>

namespace osmivane {

FeedNameRegistry& FeedNameRegistry::Instance() {
  static FeedNameRegistry registry;
  return registry;
}

std::string FeedNameRegistry::Claim(InstanceId instance, const std::string& wanted) {
  std::lock_guard<std::mutex> lock(mMutex);
  if (const auto it = mEntries.find(instance); it != mEntries.end()) {
    if (it->second.wanted == wanted) return it->second.unique;
    // The old entry must go before the search, or the instance's own former name could block its
    // new one.
    mEntries.erase(it);
  }
  std::string candidate = wanted;
  // If three instances want "Drums", they get "Drums", "Drums 2" and "Drums 3"; once the second is
  // removed, the next claim gets "Drums 2".
  for (int n = 2; Published(candidate); ++n) candidate = wanted + " " + std::to_string(n);
  mEntries[instance] = Entry{wanted, candidate};
  return candidate;
}

void FeedNameRegistry::Remove(InstanceId instance) {
  std::lock_guard<std::mutex> lock(mMutex);
  mEntries.erase(instance);
}

bool FeedNameRegistry::IsContested(InstanceId instance) const {
  std::lock_guard<std::mutex> lock(mMutex);
  const auto own = mEntries.find(instance);
  if (own == mEntries.end()) return false;
  return std::any_of(mEntries.begin(), mEntries.end(), [&](const auto& entry) {
    return entry.first != instance && entry.second.wanted == own->second.wanted;
  });
}

// Call with mMutex held; it takes no lock itself, because std::mutex is not recursive.
bool FeedNameRegistry::Published(const std::string& name) const {
  return std::any_of(mEntries.begin(), mEntries.end(),
                     [&](const auto& entry) { return entry.second.unique == name; });
}

}  // namespace osmivane
