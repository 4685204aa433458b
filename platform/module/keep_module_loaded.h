#pragma once
// KeepModuleLoaded: pins the shared object that holds this code for the rest
// of the process. A thread that the program leaves running (a name lookup it
// stopped waiting for, the reaper of a launched browser) must be able to
// return into our code even after the host has closed the module.
//
// Any thread; cheap after the first call (the loader only counts).

namespace osmivane::platform {

void KeepModuleLoaded();

}  // namespace osmivane::platform
