#include "services/updates/update_check.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <system_error>

#include "platform/http/http_get.h"
#include "services/files/atomic_file.h"
#include "services/files/whole_file.h"
#include "services/json/json_reader.h"

namespace quorvellan::updates {
namespace {

int64_t DefaultClockHook() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

bool DefaultAllowedHook() { return true; }

// The variable's value when it is set and not empty.
const char* Override(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The default fetch is abandoned when `cancel` is set, so destroying the
// check never waits for the network.
UpdateCheckConfig WithDefaults(UpdateCheckConfig config, const std::atomic<bool>& cancel) {
  if (!config.clock) config.clock = DefaultClockHook;
  if (!config.httpGet) {
    config.httpGet = [&cancel](const std::string& url) {
      platform::HttpGetOptions options;
      options.cancel = &cancel;
      return platform::HttpGet(url, kFeedTimeoutSeconds, options);
    };
  }
  if (!config.allowed) config.allowed = DefaultAllowedHook;
  if (const char* url = Override("QUORVELLAN_UPDATES_URL")) config.feedUrl = url;
  if (const char* folder = Override("QUORVELLAN_LICENCE_DIR")) config.folder = std::filesystem::path(folder);
  return config;
}

// A response worth keeping: a whole JSON object of at most the feed ceiling.
bool IsAcceptableFeed(const platform::HttpResult& response) {
  if (response.status != 200 || response.body.size() > kFeedMaxBytes) return false;
  const auto document = osmivane::ParseJson(response.body);
  return document && document->type == osmivane::JsonType::kObject;
}

}  // namespace

std::shared_ptr<UpdateCheck> UpdateCheck::Make(UpdateCheckConfig config) {
  return std::make_shared<UpdateCheck>(std::move(config));
}

UpdateCheck::UpdateCheck(UpdateCheckConfig config) : mConfig(WithDefaults(std::move(config), mCancelFetch)) {
  Refresh();
  StartWorker();
}

UpdateCheck::~UpdateCheck() { StopWorker(); }

std::filesystem::path UpdateCheck::FolderFile(const char* name) const { return mConfig.folder / name; }

bool UpdateCheck::MarkerPresent() const {
  // Without this test the path would be the bare marker name, looked up in the process's current
  // folder.
  if (mConfig.folder.empty()) return false;
  std::error_code error;
  // The link itself is examined, not its target, so a dangling link with the marker's name still
  // switches checks off.
  const auto status = std::filesystem::symlink_status(FolderFile(kUpdatesOffName), error);
  // An entry of any type counts; one whose status cannot be read does not.
  return !error && status.type() != std::filesystem::file_type::not_found;
}

UpdateCache UpdateCheck::LoadCache() const {
  if (mConfig.folder.empty()) return {};
  const auto content = osmivane::ReadWholeFile(FolderFile(kUpdateCacheName), kUpdateCacheMaxBytes);
  // An unreadable cache gives checkedAt 0, which makes a fetch due.
  return content ? ParseUpdateCache(*content) : UpdateCache{};
}

bool UpdateCheck::SaveCache(const UpdateCache& cache) const {
  if (mConfig.folder.empty()) return false;
  return osmivane::WriteFileAtomically(FolderFile(kUpdateCacheName), UpdateCacheText(cache));
}

std::optional<UpdateInfo> UpdateCheck::Evaluate(const UpdateCache& cache) const {
  return EvaluateFeed(cache.feed, mConfig.productKey, mConfig.currentVersion);
}

void UpdateCheck::Check() {
  if (MarkerPresent() || !mConfig.allowed()) return;
  UpdateCache cache = LoadCache();
  const int64_t now = mConfig.clock();
  if (FetchedRecently(cache.checkedAt, now)) return;  // somebody sharing the folder fetched
  // Recorded before the fetch, so the others hold back while it runs; a
  // folder that cannot be written is never fetched for.
  cache.checkedAt = now;
  if (!SaveCache(cache)) return;
  const platform::HttpResult response = mConfig.httpGet(mConfig.feedUrl);
  // Anything else keeps the previous feed; the new time still holds the
  // next fetch back, so a failing feed is not asked again for 600 s.
  if (!IsAcceptableFeed(response)) return;
  // The time saved with the feed is still the one taken before the request, so the 600 s run from
  // the start of the fetch.
  cache.feed = response.body;
  (void)SaveCache(cache);
}

void UpdateCheck::Refresh() {
  const bool enabled = !MarkerPresent();
  std::optional<UpdateInfo> result;
  if (enabled) result = Evaluate(LoadCache());
  std::lock_guard lock(mMutex);
  // An unchanged pair leaves the counter alone, so pollers copy nothing. Switching off while an
  // offer is shown changes both halves but raises the counter once.
  const bool changed = enabled != mEnabled || result != mResult;
  mEnabled = enabled;
  mResult = std::move(result);
  if (changed) ++mChangeCounter;
}

void UpdateCheck::SetEnabled(bool on) {
  if (!mConfig.folder.empty()) {
    if (on) {
      // A failed removal is not reported; the Refresh below looks at the marker again, so the
      // published state follows the disk and not the request.
      std::error_code ignored;
      std::filesystem::remove(FolderFile(kUpdatesOffName), ignored);
    } else {
      (void)osmivane::WriteFileAtomically(FolderFile(kUpdatesOffName), kUpdatesOffText);
    }
  }
  Refresh();
}

bool UpdateCheck::IsEnabled() const {
  std::lock_guard lock(mMutex);
  return mEnabled;
}

UpdateState UpdateCheck::State() const {
  std::lock_guard lock(mMutex);
  return {mEnabled, mResult, mChangeCounter};
}

int32_t UpdateCheck::ChangeCounter() const {
  std::lock_guard lock(mMutex);
  return mChangeCounter;
}

std::optional<UpdateInfo> UpdateCheck::Result() const {
  std::lock_guard lock(mMutex);
  return mResult;
}

bool UpdateCheck::CopyResultIfChanged(int32_t& seen, std::optional<UpdateInfo>& result) const {
  // One lock covers the comparison and both copies, so the counter stored in seen belongs to the
  // result handed out.
  std::lock_guard lock(mMutex);
  if (mChangeCounter == seen) return false;
  seen = mChangeCounter;
  result = mResult;
  return true;
}

void UpdateCheck::StartWorker() {
  mWorker = std::thread([this] { RunWorker(); });
}

void UpdateCheck::StopWorker() {
  {
    std::lock_guard lock(mMutex);
    mStopping = true;
  }
  // A fetch in progress is abandoned at once (the round then keeps the
  // previous feed, as after any failed fetch); what is left of the round is
  // two small file writes at most.
  mCancelFetch.store(true);
  mWake.notify_all();
  if (mWorker.joinable()) mWorker.join();
}

bool UpdateCheck::Sleep(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds duration) {
  // The predicate is tested before waiting and after each wake-up, so a stop requested during a
  // round ends the next sleep at once, and a spurious wake-up does not shorten it.
  return !mWake.wait_for(lock, duration, [this] { return mStopping; });
}

void UpdateCheck::RunWorker() {
  const UpdateTiming& timing = mConfig.timing;
  std::mt19937 generator(std::random_device{}());
  // A negative spread would be an invalid range for the distribution, so it counts as 0.
  std::uniform_int_distribution<int64_t> spread(0, std::max<int64_t>(0, timing.firstSpread.count()));
  std::unique_lock lock(mMutex);
  if (!Sleep(lock, timing.firstDelay + std::chrono::milliseconds(spread(generator)))) return;
  for (;;) {
    // Refresh locks mMutex itself, so keeping the lock here would deadlock.
    lock.unlock();
    Check();
    Refresh();
    const auto roundEnd = std::chrono::steady_clock::now();
    lock.lock();
    // Sleeps at least one step even when roundInterval is 0. With the defaults, about 120 steps of
    // 5 s pass before the next round.
    do {
      if (!Sleep(lock, timing.pollStep)) return;
    } while (std::chrono::steady_clock::now() - roundEnd < timing.roundInterval);
  }
}

}  // namespace quorvellan::updates
