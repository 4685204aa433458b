#pragma once
// A host context that offers the host's REAPER stand-in, for tests that hand
// it to the plug-in class directly.

#include <set>
#include <string>

#include "tools/vst3host/host_application.h"
#include "tools/vst3host/reaper_stand_in.h"

namespace osmivane::test {

struct ReaperContext {
  explicit ReaperContext(host::ReaperTrack track, std::set<std::string> withheld = {})
      : reaper(std::move(track), std::move(withheld)) {}
  ReaperContext(const ReaperContext&) = delete;
  ReaperContext& operator=(const ReaperContext&) = delete;

  host::ReaperStandIn reaper;
  host::HostApplication context{nullptr, &reaper};
};

}  // namespace osmivane::test
