#pragma once
// The NDI vendor's web site: the attribution's link and the settings menu's
// entry both open it.

namespace osmivane {

inline constexpr const char* kNdiVendorUrl = "https://ndi.video/";

}  // namespace osmivane
