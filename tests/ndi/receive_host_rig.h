#pragma once
// The headless host in Receive mode from NDI against osmivane-ndi-peer
// processes, for the end-to-end and soak tests: the peer publishes on
// "PEER", the host runs on "HOST", both in a registry of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ndi/ndi_standin_control.h"
#include "tests/ndi/child_process.h"

namespace osmivane::ndi::test {

// The value of the last status line "status T KEY: VALUE" in the output.
inline std::string LastStatus(const std::string& output, const std::string& key) {
  const std::string marker = " " + key + ": ";
  std::string value;
  size_t at = 0;
  while ((at = output.find(marker, at)) != std::string::npos) {
    at += marker.size();
    value = output.substr(at, output.find('\n', at) - at);
  }
  return value;
}

struct HostRun {
  double rate = 48000;
  double seconds = 4;
  std::string source = "PEER (tone)";
  Env env{};  // more environment for the host
  bool output = false;
};

class NdiReceiveHostTest : public ::testing::Test {
 protected:
  Env EnvFor(const std::string& machine) const {
    return {{OSMIVANE_NDI_ENV_REGISTRY, mRegistry.Path()},
            {OSMIVANE_NDI_ENV_MACHINE, machine},
            {"QUORVELLAN_LICENCE_DIR", mFiles.Path() + "/licences"},
            {"QUORVELLAN_UPDATES_URL", "http://127.0.0.1:9/updates.json"}};
  }

  // osmivane-ndi-peer publish tone ARGS... on "PEER", once it is ready.
  std::unique_ptr<ChildProcess> Publish(std::vector<std::string> args) {
    std::vector<std::string> argv = {PeerPath(), "publish", "tone", "--seconds", "300"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto peer = std::make_unique<ChildProcess>(argv, EnvFor("PEER"));
    EXPECT_TRUE(peer->WaitForLine("ready", std::chrono::seconds(10))) << peer->Output();
    return peer;
  }

  // The host on "HOST", in Receive mode from NDI, printing its status every 0.1 s.
  std::unique_ptr<ChildProcess> StartHost(const HostRun& run) {
    std::vector<std::string> argv = {OSMIVANE_HOST_PATH, "run", OSMIVANE_BUNDLE_PATH, "--realtime",
                                     "--rate", std::to_string(static_cast<int>(run.rate)),
                                     "--seconds", std::to_string(run.seconds),
                                     "--set", "Mode=Receive", "--set", "Receive from=NDI",
                                     "--text", "recv-ndi-source=" + run.source, "--status-every", "0.1"};
    if (run.output) argv.insert(argv.end(), {"--output", OutputPath()});
    Env env = EnvFor("HOST");
    env.insert(env.end(), run.env.begin(), run.env.end());
    return std::make_unique<ChildProcess>(argv, env);
  }

  // Reads the host's lines until its NDI receive status is `word`: the
  // status line's time in seconds of audio, or -1.
  static double WaitForStatus(ChildProcess& host, const std::string& word, std::chrono::seconds timeout = std::chrono::seconds(15)) {
    const std::string tail = " ndi receive: " + word;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto line = host.ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now()));
      if (!line) return -1;
      if (line->rfind("status ", 0) == 0 && line->size() > tail.size() &&
          line->compare(line->size() - tail.size(), tail.size(), tail) == 0)
        return std::atof(line->c_str() + 7);
    }
    return -1;
  }

  // Runs the host to its end; its whole output.
  static std::string Finish(ChildProcess& host, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    while (host.ReadLine(timeout)) {
    }
    EXPECT_EQ(host.Wait(std::chrono::seconds(10)), 0) << host.Output();
    return host.Output();
  }

  std::string OutputPath() const { return mFiles.Path() + "/out.wav"; }

  TempFolder mRegistry;
  TempFolder mFiles;
};

}  // namespace osmivane::ndi::test
