#pragma once
// Opens a web address in the user's browser: only http:// and https://
// addresses without control characters, handed to xdg-open as one argument
// with posix_spawnp (never through a shell). Does not wait for the browser.

namespace iplug {

bool OpenURL(const char* url);
// The check alone: true for an address OpenURL would pass on.
bool IsOpenableUrl(const char* url);

}  // namespace iplug
