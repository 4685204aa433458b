#pragma once
// SIGINT and SIGTERM end a run early but cleanly: the audio stops at the next
// block, and the output, the state and the teardown happen as after a full
// run. The flag is the one process-wide object the signal thread touches.

namespace osmivane::host {

void InstallStopSignals();
bool StopSignalled();

}  // namespace osmivane::host
