/*
 * Copies the send or receive texts whole while holding one mutex, so a caller never gets a host
 * from one edit with a passphrase from the next; the lock ends once the copy is made.
 */
#include "plugin/osmivane.h"

namespace osmivane {

SendSettings Osmivane::GetSendSettings() const {
  std::lock_guard<std::mutex> lock(mTexts.mSettingsMutex);
  return mTexts.mSendSettings;
}

void Osmivane::SetSendSettings(const SendSettings& settings) {
  std::lock_guard<std::mutex> lock(mTexts.mSettingsMutex);
  mTexts.mSendSettings = settings;
}

ReceiveSettings Osmivane::GetReceiveSettings() const {
  std::lock_guard<std::mutex> lock(mTexts.mSettingsMutex);
  return mTexts.mReceiveSettings;
}

void Osmivane::SetReceiveSettings(const ReceiveSettings& settings) {
  std::lock_guard<std::mutex> lock(mTexts.mSettingsMutex);
  mTexts.mReceiveSettings = settings;
}

}  // namespace osmivane
