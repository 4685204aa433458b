/*
 * Reports named sources by repeatedly listing a folder and comparing the result with the previous
 * one. Folder events only cut short the wait between two listings; what changed is decided by the
 * comparison alone. WaitForSources and CurrentSources share the remembered list, so whichever
 * scans first sets what the next wait compares against.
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
  finder->folder_ = *folder;
  finder->watch_ = UniqueFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (finder->watch_.Valid() &&
      inotify_add_watch(finder->watch_.Get(), folder->c_str(),
                        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR) < 0)
    finder->watch_.Reset();  // rescans alone still see every change
  return finder;
}

std::vector<std::string> Finder::Scan() const {
  std::vector<std::string> names = ListSources(folder_);
  FaultSet faults = Faults::Instance().Get();
  names.insert(names.end(), faults.fakeSources.begin(), faults.fakeSources.end());
  std::sort(names.begin(), names.end());
  return names;
}

void Finder::WaitForEvents(Clock::time_point deadline) const {
  auto wait = std::min<Clock::duration>(deadline - Clock::now(), kRescanPeriod);
  // The cast truncates, so 0.4 ms left would become 0 and poll would return at once; adding 1
  // makes it wait 1 ms.
  int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + 1;
  if (!watch_.Valid()) {
    poll(nullptr, 0, ms);
    return;
  }
  pollfd fd{watch_.Get(), POLLIN, 0};
  if (poll(&fd, 1, ms) > 0) {
    char events[4096];
    // Empties the non-blocking descriptor, since events left unread would make the next poll
    // return at once. Their content is ignored because the caller scans again.
    while (read(watch_.Get(), events, sizeof events) > 0) {
    }
  }
}

bool Finder::WaitForSources(uint32_t timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<std::string> names = Scan();
    bool fakeNull = Faults::Instance().Get().fakeNull;
    if (!scanned_ || names != seen_ || fakeNull != fakeNull_) {
      // A first scan that finds nothing is remembered but is no change, so the wait goes on.
      bool changed = scanned_ || !names.empty() || fakeNull;
      scanned_ = true;
      seen_ = std::move(names);
      fakeNull_ = fakeNull;
      if (changed) return true;
    }
    if (Clock::now() >= deadline) return false;
    WaitForEvents(deadline);
  }
}

const NdiSourceDescriptor* Finder::CurrentSources(uint32_t* count) {
  if (!scanned_) {
    seen_ = Scan();
    fakeNull_ = Faults::Instance().Get().fakeNull;
    scanned_ = true;
  }
  // The descriptors point into these strings, so the reversal comes before c_str is taken. It
  // works on a copy because seen_ must stay sorted for the next comparison.
  reported_ = seen_;
  // Hand the names out in an order of the runtime's own (reversed), so callers sort.
  std::reverse(reported_.begin(), reported_.end());
  descriptors_.clear();
  for (const std::string& name : reported_) descriptors_.push_back({name.c_str(), nullptr});
  if (fakeNull_) descriptors_.insert(descriptors_.begin() + long(descriptors_.size() / 2), {nullptr, nullptr});
  if (count != nullptr) *count = uint32_t(descriptors_.size());
  return descriptors_.empty() ? nullptr : descriptors_.data();
}

}  // namespace osmivane::ndi_standin
