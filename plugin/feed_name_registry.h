#pragma once
// FeedNameRegistry: the NDI feed names of all plug-in instances of this
// process, kept unique. One per process, made on first use.
//
// Threads: any; every call takes the registry's own mutex, and no call holds
// it across anything but the map. Claim and IsContested are separate locked
// calls.

#include <map>
#include <mutex>
#include <string>

namespace osmivane {

class FeedNameRegistry {
 public:
  // An instance's identity: its address, never dereferenced.
  using InstanceId = const void*;

  static FeedNameRegistry& Instance();

  // The name the instance publishes for the wanted one: the wanted name when
  // no other instance publishes it, else the wanted name with " 2", " 3" and
  // so on. Unchanged for as long as the instance's wanted name is.
  std::string Claim(InstanceId instance, const std::string& wanted);
  // Forgets the instance's entry, when it has one.
  void Remove(InstanceId instance);
  // True when another instance wants the same name as this one.
  bool IsContested(InstanceId instance) const;

 private:
  struct Entry {
    std::string wanted;
    std::string unique;
  };
  bool Published(const std::string& name) const;

  mutable std::mutex mMutex;
  std::map<InstanceId, Entry> mEntries;
};

}  // namespace osmivane
