/*
 * Reports the sources in the registry folder, plus any fake ones, and tells the caller when that
 * set changes. WaitForSources compares a fresh scan with the last one and stores it;
 * CurrentSources builds its descriptors from the stored scan. Folder events only cut a wait short:
 * the comparison of scans decides whether anything changed.
 */
#include "platform/ndi/standin_finder.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/ndi/standin_faults.h"
#include "platform/ndi/standin_registry.h"

namespace osmivane::ndi_standin {
namespace {

constexpr auto kRescanPeriod = std::chrono::milliseconds(200);

}  // namespace

std::unique_ptr<Finder> Finder::Create() {
  std::optional<std::string> folder = RegistryFolder();
  if (!folder) return nullptr;
  std::unique_ptr<Finder> finder(new Finder);
  finder->mFolder = *folder;
  finder->mWatch = UniqueFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (finder->mWatch.Valid() &&
      inotify_add_watch(finder->mWatch.Get(), folder->c_str(),
                        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR) < 0)
    finder->mWatch.Reset();  // rescans alone still see every change
  return finder;
}

std::vector<std::string> Finder::Scan() const {
  std::vector<std::string> names = ListSources(mFolder);
  FaultSet faults = Faults::Instance().Get();
  names.insert(names.end(), faults.fakeSources.begin(), faults.fakeSources.end());
  // Sorted so that a different listing order does not count as a change; duplicates stay in.
  std::sort(names.begin(), names.end());
  return names;
}

void Finder::WaitForEvents(Clock::time_point deadline) const {
  auto wait = std::min<Clock::duration>(deadline - Clock::now(), kRescanPeriod);
  // The extra millisecond rounds up: 0.4 ms left would truncate to 0 and make the caller's loop
  // spin. With 3 s left the rescan period wins and the wait is 201 ms.
  int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + 1;
  if (!mWatch.Valid()) {
    poll(nullptr, 0, ms);
    return;
  }
  pollfd fd{mWatch.Get(), POLLIN, 0};
  if (poll(&fd, 1, ms) > 0) {
    char events[4096];
    // The events' content is ignored, but they must be drained or the next poll would return at
    // once. The descriptor is non-blocking, so read fails when the queue is empty and ends the
    // loop.
    while (read(mWatch.Get(), events, sizeof events) > 0) {
    }
  }
}

bool Finder::WaitForSources(uint32_t timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<std::string> names = Scan();
    bool fakeNull = Faults::Instance().Get().fakeNull;
    if (!mScanned || names != mSeen || fakeNull != mFakeNull) {
      // A first scan that finds nothing is only a baseline, so waiting goes on; one that finds
      // sources returns true at once.
      bool changed = mScanned || !names.empty() || fakeNull;
      mScanned = true;
      mSeen = std::move(names);
      mFakeNull = fakeNull;
      if (changed) return true;
    }
    if (Clock::now() >= deadline) return false;
    WaitForEvents(deadline);
  }
}

const NdiSourceDescriptor* Finder::CurrentSources(uint32_t* count) {
  // Scans only if no scan was made before; otherwise the list matches what the last wait stored.
  if (!mScanned) {
    mSeen = Scan();
    mFakeNull = Faults::Instance().Get().fakeNull;
    mScanned = true;
  }
  mReported = mSeen;
  // Hand the names out in an order of the runtime's own (reversed), so callers sort.
  std::reverse(mReported.begin(), mReported.end());
  mDescriptors.clear();
  // The descriptors point into the strings of mReported, which must stay untouched until the next
  // rebuild.
  for (const std::string& name : mReported) mDescriptors.push_back({name.c_str(), nullptr});
  // The null name lands in the middle: a, b, c become c, null, b, a.
  if (mFakeNull) mDescriptors.insert(mDescriptors.begin() + long(mDescriptors.size() / 2), {nullptr, nullptr});
  if (count != nullptr) *count = uint32_t(mDescriptors.size());
  return mDescriptors.empty() ? nullptr : mDescriptors.data();
}

}  // namespace osmivane::ndi_standin
