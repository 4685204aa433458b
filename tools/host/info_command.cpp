// info: the factory, every class, and each audio class's parameter table.

#include <memory>

#include "tools/host/commands.h"
#include "tools/vst3host/component_handler.h"
#include "tools/vst3host/host_application.h"
#include "tools/vst3host/plugin_instance.h"
#include "tools/vst3host/run_loop.h"
#include "tools/vst3host/text.h"
#include "tools/vst3host/vst3_module.h"
#include "tools/printable_text.h"

namespace osmivane::host {
namespace {

// The module's strings as printed: escaped, so none can forge a line or a column.
std::string Text(const std::string& text) { return tools::PrintableText(text); }

// The index is the class's place in the module's whole list, so classes that are not audio effects
// are counted too.
void PrintClass(size_t index, const ClassInfo& ci, Console& console) {
  console.Line("class " + std::to_string(index) + ":");
  console.Line("  name: " + Text(ci.name));
  console.Line("  category: " + Text(ci.category));
  console.Line("  sub-categories: " + Text(ci.subCategories));
  console.Line("  vendor: " + Text(ci.vendor));
  console.Line("  version: " + Text(ci.version));
  console.Line("  sdk version: " + Text(ci.sdkVersion));
  // RunInfoCommand compares the class name option with this same hexadecimal form, so an id copied
  // from this line can be used to pick the class.
  console.Line("  class id: " + HexId(ci.classId));
  console.Line("  cardinality: " + std::to_string(ci.cardinality));
  console.Line("  class flags: " + std::to_string(ci.classFlags));
  console.Line("  info from factory: " + std::to_string(ci.infoLevel));
}

// Prints one tab-separated table with a row for each parameter. The header and the rows are built
// apart, so a column added to one must be added to the other in the same place.
void PrintParameters(const PluginInstance& instance, const std::string& className, Console& console) {
  const auto& params = instance.Parameters();
  console.Line("parameters of " + Text(className) + ": " + std::to_string(params.size()));
  console.Line("index\tid\tname\tunit\tsteps\tdefault\tat default\tat 0\tat 0.25\tat 0.5\tat 0.75\tat 1");
  for (const ParamInfo& p : params) {
    std::string line = std::to_string(p.index) + "\t" + std::to_string(p.id) + "\t" + Text(p.name) + "\t" + Text(p.unit) + "\t" +
                       std::to_string(p.steps) + "\t" + FormatNumber(p.defaultNormalized);
    // The order follows the last six headings: the default first, then five fixed points of the
    // range. A parameter whose default is 0.5 therefore shows that text twice.
    for (double n : {p.defaultNormalized, 0.0, 0.25, 0.5, 0.75, 1.0}) {
      line += '\t';
      // A value without a text still fills its cell, so the later columns stay under their
      // headings.
      line += Text(instance.DisplayText(p.id, n).value_or("(no text)"));
    }
    console.Line(line);
  }
}

}  // namespace

// Returns 0 when every chosen class was listed, 1 when the module or an instance fails or there is
// no audio class at all, and 2 when the class asked for does not exist.
int RunInfoCommand(const InfoOptions& options, Console& console) {
  std::string error;
  // Declared first so that it goes last: every object of the module must be
  // gone before it is unloaded.
  std::unique_ptr<Vst3Module> module = Vst3Module::Load(options.bundle, error);
  if (!module) {
    console.Error(error);
    return 1;
  }
  RunLoop runLoop;
  HostApplication host(&runLoop, nullptr);
  ComponentHandler handler(nullptr);
  module->SetHostContext(host.Interface());

  const FactoryInfo& info = module->Info();
  console.Line("module: " + module->LibraryPath());
  console.Line("factory:");
  console.Line("  vendor: " + Text(info.vendor));
  console.Line("  url: " + Text(info.url));
  console.Line("  email: " + Text(info.email));
  console.Line("  flags: " + std::to_string(info.flags));
  console.Line("  level: " + std::to_string(module->FactoryLevel()));
  const auto& classes = module->Classes();
  for (size_t i = 0; i < classes.size(); ++i) PrintClass(i, classes[i], console);

  int status = 0;
  bool any = false;
  // One class that cannot be created does not end the listing: its error is printed, the status
  // becomes 1 and the next class is tried.
  for (const ClassInfo& ci : classes) {
    if (ci.category != "Audio Module Class") continue;
    // Without a class name each audio class is listed. A given name must match exactly, while an
    // id may be typed in either letter case.
    if (!options.className.empty() && ci.name != options.className &&
        !EqualsIgnoreCase(HexId(ci.classId), options.className)) {
      continue;
    }
    any = true;
    // The instance lives for one pass of the loop, so it is torn down before the next class is
    // created.
    auto instance = PluginInstance::Create(*module, ci, host, handler, error);
    if (!instance) {
      console.Error(error);
      status = 1;
      continue;
    }
    // Display texts may depend on the rate (buffer lengths in samples).
    if (!instance->SetupProcessing(options.rate, 512, false, error)) console.Line("note: " + error);
    PrintParameters(*instance, ci.name, console);
  }
  if (!any) {
    if (options.className.empty()) {
      console.Error("the module has no audio module class");
      return 1;
    }
    console.Error("the module has no audio class \"" + options.className + "\"");
    return 2;  // a mistake on the command line
  }
  module->SetHostContext(nullptr);
  return status;
}

}  // namespace osmivane::host
