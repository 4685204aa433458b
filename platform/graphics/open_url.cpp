#include "platform/graphics/open_url.h"

#include "platform/module/keep_module_loaded.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <strings.h>
#include <thread>

extern char** environ;

namespace iplug {

bool IsOpenableUrl(const char* url) {
  if (!url) return false;
  const bool http = strncasecmp(url, "http://", 7) == 0;
  const bool https = strncasecmp(url, "https://", 8) == 0;
  if (!http && !https) return false;
  const size_t length = std::strlen(url);
  if (length <= (https ? 8u : 7u) || length > 4096) return false;
  for (const char* p = url; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool OpenURL(const char* url) {
  if (!IsOpenableUrl(url)) return false;
  std::string arg(url);
  char program[] = "xdg-open";
  char* argv[] = {program, arg.data(), nullptr};
  // The browser starts with no signal blocked and default dispositions, whatever
  // the host's threads have set up for themselves.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return false;
  // Reaped off the UI thread; xdg-open hands over to the browser and exits.
  // The reaper may outlive the editor and even the host's hold on the module,
  // so the module stays mapped for it.
  osmivane::platform::KeepModuleLoaded();
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace iplug
