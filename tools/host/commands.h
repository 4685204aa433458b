#pragma once
// The commands of osmivane-host. Each returns the process exit status:
// 0 on success, 2 for a mistake on the command line that shows only once the
// module or the input file is open (a parameter, value, class or channel
// count the plug-in does not have, a time past the end of the run), 1 when
// the bundle, the plug-in or a file fails.

#include "tools/host/console.h"
#include "tools/host/host_options.h"

namespace osmivane::host {

int RunInfoCommand(const InfoOptions& options, Console& console);
int RunRunCommand(const RunOptions& options, Console& console);
int RunSnapshotCommand(const RunOptions& options, Console& console);

}  // namespace osmivane::host
