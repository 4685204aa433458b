#pragma once
// The update check of one plug-in instance: learns from the maker's feed
// whether a newer version exists and publishes it with a change counter that
// the editor polls.
//
// Shared folder: every plug-in of the maker uses the same data folder. The
// marker "updates-off" there switches checks off for all of them; the cache
// "updates.json" records when the last fetch was tried (written before the
// fetch, so all instances and processes sharing the folder fetch at most once
// per 600 s) and the last accepted feed (so a new instance shows a known
// update at once).
//
// Environment: QUORVELLAN_UPDATES_URL, when set and not empty, replaces the
// feed address (download addresses stay on the maker's site);
// QUORVELLAN_LICENCE_DIR, when set and not empty, replaces the folder.
//
// Threads:
// - the worker (owned, started by the constructor, stopped and joined by the
//   destructor) runs Check and Refresh; it holds no reference to the object
//   beyond its life;
// - the creating thread runs the constructor's Refresh;
// - the user-interface thread runs SetEnabled, IsEnabled and the readers;
// - never the audio thread.
// The configuration does not change after construction, so every thread
// reads it without a lock. `mMutex` guards the published state and the stop
// flag only: no file or network access happens under it. Two refreshes at
// once each publish a complete pair; the later one wins.
//
// Destruction abandons a fetch in progress (the default fetch looks at the
// cancel flag every few milliseconds), so it waits at most for two small file
// writes and never for the network. A fetch given in the configuration is
// the caller's to bound.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "services/updates/update_cache.h"
#include "services/updates/update_check_config.h"
#include "services/updates/update_info.h"

namespace quorvellan::updates {

inline constexpr const char* kUpdatesOffName = "updates-off";
inline constexpr const char* kUpdatesOffText =
    "The Quorvellan plug-ins do not check for updates while this file is here.\n";
inline constexpr int32_t kFeedTimeoutSeconds = 8;

// What the check publishes, copied out under its mutex.
struct UpdateState {
  bool enabled = true;
  std::optional<UpdateInfo> result;
  int32_t changeCounter = 0;
};

class UpdateCheck {
 public:
  // The shared-pointer factory the plug-in uses.
  static std::shared_ptr<UpdateCheck> Make(UpdateCheckConfig config);

  // Fills empty callables with the defaults, applies the environment, runs
  // Refresh once and starts the worker. Blocks on two small file reads.
  explicit UpdateCheck(UpdateCheckConfig config);
  // Stops and joins the worker.
  ~UpdateCheck();
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

  // One round: fetches the feed unless checks are off, not allowed, the
  // folder cannot be written or somebody sharing it fetched less than 600 s
  // ago. Publishes nothing itself. The worker's; blocks on the network.
  void Check();
  // Recomputes `enabled` and the result from the marker and the cache and
  // publishes them, raising the change counter when what the user sees
  // changed. Blocks on two small file reads.
  void Refresh();
  // Removes (on) or writes (off) the marker, then refreshes; starts no fetch.
  // User-interface thread.
  void SetEnabled(bool on);

  bool IsEnabled() const;
  UpdateState State() const;
  // The editor's poll: each takes the mutex for one copy. The counter alone
  // is what a frame costs; the result is read only when it moved.
  int32_t ChangeCounter() const;
  std::optional<UpdateInfo> Result() const;
  // For the update notice: when the counter differs from `seen`, copies the
  // result into `result`, stores the counter in `seen` and gives true.
  bool CopyResultIfChanged(int32_t& seen, std::optional<UpdateInfo>& result) const;

  const UpdateCheckConfig& Config() const { return mConfig; }

 private:
  std::filesystem::path FolderFile(const char* name) const;
  bool MarkerPresent() const;
  UpdateCache LoadCache() const;
  bool SaveCache(const UpdateCache& cache) const;
  std::optional<UpdateInfo> Evaluate(const UpdateCache& cache) const;
  void StartWorker();
  void StopWorker();
  void RunWorker();
  // Sleeps on mWake; false when stopping was asked for.
  bool Sleep(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds duration);

  // Set once by StopWorker, read by the default fetch on the worker; declared
  // before the configuration, whose default fetch refers to it.
  std::atomic<bool> mCancelFetch{false};
  UpdateCheckConfig mConfig;
  mutable std::mutex mMutex;
  std::optional<UpdateInfo> mResult;
  bool mEnabled = true;
  int32_t mChangeCounter = 0;
  bool mStopping = false;
  std::condition_variable mWake;
  std::thread mWorker;
};

}  // namespace quorvellan::updates
