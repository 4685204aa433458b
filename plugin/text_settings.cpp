/*
 * Copies the send and receive texts in and out under one mutex, so a caller gets its own whole
 * group; reading both groups takes two locks, and a write may fall between.
 */
#include "plugin/osmivane.h"

namespace osmivane {

SendSettings Osmivane::GetSendSettings() const {
  std::lock_guard<std::mutex> lock(mSettingsMutex);
  return mSendSettings;
}

void Osmivane::SetSendSettings(const SendSettings& settings) {
  std::lock_guard<std::mutex> lock(mSettingsMutex);
  mSendSettings = settings;
}

ReceiveSettings Osmivane::GetReceiveSettings() const {
  std::lock_guard<std::mutex> lock(mSettingsMutex);
  return mReceiveSettings;
}

void Osmivane::SetReceiveSettings(const ReceiveSettings& settings) {
  std::lock_guard<std::mutex> lock(mSettingsMutex);
  mReceiveSettings = settings;
}

}  // namespace osmivane
