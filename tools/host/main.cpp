// osmivane-host: a headless VST3 host for scripts and tests. See --help.

#include <string>
#include <vector>

#include "tools/host/commands.h"
#include "tools/host/stop_signal.h"

int main(int argc, char** argv) {
  using namespace osmivane::host;
  Console console;
  // The handlers go in before any command starts, so a long run can watch the stop flag from its
  // first step.
  InstallStopSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParseResult parsed = ParseCommandLine(args);
  // Status 2 marks a command line that could not be parsed; a run that fails returns 1 instead.
  if (!parsed.command) {
    console.Error(parsed.error + " (see osmivane-host --help)");
    return 2;
  }
  switch (parsed.command->kind) {
    case Command::kHelp: console.Line(UsageText()); return 0;
    case Command::kInfo: return RunInfoCommand(parsed.command->info, console);
    case Command::kRun: return RunRunCommand(parsed.command->run, console);
    case Command::kSnapshot: return RunSnapshotCommand(parsed.command->run, console);
  }
  return 2;
}
