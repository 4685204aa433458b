// osmivane-ndi-peer: a small NDI peer on the stand-in runtime, for tests that
// need another process (or, with OSMIVANE_NDI_MACHINE, another "computer").
//
//   osmivane-ndi-peer list [--seconds S]
//   osmivane-ndi-peer publish NAME [--tone HZ | --silence | --no-audio] [--seconds S]
//                     [--stop-audio-after S] [--rate HZ] [--channels N] [--no-handshake]
//                     [--drift-ppm P]
//   osmivane-ndi-peer hold NAME... [--seconds S]
//   osmivane-ndi-peer receive SOURCE OUT.wav [--seconds S]
//
// --drift-ppm P paces the frames by a clock of the peer's own that runs P
// parts per million fast (negative: slow), as another computer's would.
// Each publishing command prints "published <full name>" per source once it
// exists, then "ready"; every command ends on SIGTERM or SIGINT, or after its time.

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/ndi/ndi_standin_control.h"
#include "platform/ndi/ndi_runtime_api.h"

extern "C" const NdiApi* NDIlib_v6_3_load();

namespace {

using Clock = std::chrono::steady_clock;
volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) { gStop = 1; }

struct Options {
  std::vector<std::string> words;
  double seconds = 30;
  double stopAudioAfter = -1;
  double toneHz = 440;
  bool silence = false;
  bool noAudio = false;
  bool noHandshake = false;
  int rate = 48000;
  int channels = 2;
  double driftPpm = 0;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](double& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      out = std::strtod(argv[++i], &end);
      return end != nullptr && *end == '\0';
    };
    double number = 0;
    if (arg == "--seconds") {
      if (!value(options.seconds)) return false;
    } else if (arg == "--stop-audio-after") {
      if (!value(options.stopAudioAfter)) return false;
    } else if (arg == "--tone") {
      if (!value(options.toneHz)) return false;
    } else if (arg == "--rate") {
      if (!value(number) || number < 1000 || number > 192000) return false;
      options.rate = int(number);
    } else if (arg == "--channels") {
      if (!value(number) || number < 1 || number > 64) return false;
      options.channels = int(number);
    } else if (arg == "--drift-ppm") {
      if (!value(options.driftPpm) || std::fabs(options.driftPpm) > 100000) return false;
    } else if (arg == "--silence") {
      options.silence = true;
    } else if (arg == "--no-audio") {
      options.noAudio = true;
    } else if (arg == "--no-handshake") {
      options.noHandshake = true;
    } else if (arg.rfind("--", 0) == 0) {
      return false;
    } else {
      options.words.push_back(arg);
    }
  }
  return true;
}

bool TimeLeft(Clock::time_point end) { return gStop == 0 && Clock::now() < end; }

Clock::time_point EndAfter(double seconds) {
  return Clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
}

const NdiApi* StartRuntime(const Options& options) {
  const NdiApi* api = NDIlib_v6_3_load();
  if (api == nullptr || !api->initialize()) {
    std::fprintf(stderr, "osmivane-ndi-peer: the NDI runtime did not start\n");
    return nullptr;
  }
  if (options.noHandshake && api->runtimeExtension != nullptr)
    static_cast<const NdiStandinControl*>(api->runtimeExtension)->setFaults("no-handshake");
  return api;
}

int List(const NdiApi& api, const Options& options) {
  NdiFindSettings settings{true, nullptr, nullptr};
  NdiFindInstance* finder = api.find_create_v2(&settings);
  if (finder == nullptr) return 1;
  Clock::time_point end = EndAfter(options.seconds);
  while (TimeLeft(end)) api.find_wait_for_sources(finder, 100);
  uint32_t count = 0;
  const NdiSourceDescriptor* sources = api.find_get_current_sources(finder, &count);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i)
    if (sources[i].name != nullptr) names.emplace_back(sources[i].name);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) std::printf("%s\n", name.c_str());
  api.find_destroy(finder);
  return 0;
}

std::vector<NdiSendInstance*> CreateSenders(const NdiApi& api, const std::vector<std::string>& names) {
  std::vector<NdiSendInstance*> senders;
  for (const std::string& name : names) {
    NdiSendSettings settings{name.c_str(), nullptr, false, false};
    NdiSendInstance* sender = api.send_create(&settings);
    if (sender == nullptr) {
      std::fprintf(stderr, "osmivane-ndi-peer: could not publish %s\n", name.c_str());
      for (NdiSendInstance* made : senders) api.send_destroy(made);
      return {};
    }
    const NdiSourceDescriptor* source = api.send_get_source_name(sender);
    std::printf("published %s\n", source != nullptr && source->name != nullptr ? source->name : name.c_str());
    senders.push_back(sender);
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return senders;
}

int Hold(const NdiApi& api, const Options& options) {
  if (options.words.empty()) return 2;
  std::vector<NdiSendInstance*> senders = CreateSenders(api, options.words);
  if (senders.empty()) return 1;
  Clock::time_point end = EndAfter(options.seconds);
  while (TimeLeft(end)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (NdiSendInstance* sender : senders) api.send_destroy(sender);
  return 0;
}

int Publish(const NdiApi& api, const Options& options) {
  if (options.words.size() != 1) return 2;
  std::vector<NdiSendInstance*> senders = CreateSenders(api, options.words);
  if (senders.empty()) return 1;
  const int frames = options.rate / 100;
  std::vector<float> block(size_t(frames) * size_t(options.channels));
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = EndAfter(options.seconds);
  const Clock::time_point audioEnd = options.stopAudioAfter >= 0 ? EndAfter(options.stopAudioAfter) : end;
  // Seconds of this peer's clock per second of the computer's.
  const double clockSpeed = 1 + options.driftPpm * 1e-6;
  int64_t sent = 0;
  while (TimeLeft(end)) {
    const std::chrono::duration<double> due(double(sent) / options.rate / clockSpeed);
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(due));
    if (options.noAudio || Clock::now() >= audioEnd) {
      sent += frames;
      continue;
    }
    for (int i = 0; i < frames; ++i) {
      float value = options.silence ? 0.0f
                                    : float(0.5 * std::sin(2 * M_PI * options.toneHz * double(sent + i) / options.rate));
      for (int c = 0; c < options.channels; ++c) block[size_t(c) * size_t(frames) + size_t(i)] = value;
    }
    NdiAudioFrameV3 frame{options.rate, options.channels, frames, kNdiTimecodeSynthesize, kNdiFourccFltp,
                          reinterpret_cast<uint8_t*>(block.data()), frames * 4, nullptr, 0};
    api.send_send_audio_v3(senders[0], &frame);
    sent += frames;
  }
  api.send_destroy(senders[0]);
  return 0;
}

void PutLe(std::FILE* file, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(int((value >> (8 * i)) & 0xff), file);
}

// A 32-bit float WAV header for the samples written after it.
void WriteWavHeader(std::FILE* file, int rate, int channels, uint32_t dataBytes) {
  std::fseek(file, 0, SEEK_SET);
  std::fwrite("RIFF", 1, 4, file);
  PutLe(file, 36 + dataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, file);
  PutLe(file, 16, 4);
  PutLe(file, 3, 2);  // IEEE float
  PutLe(file, uint32_t(channels), 2);
  PutLe(file, uint32_t(rate), 4);
  PutLe(file, uint32_t(rate * channels * 4), 4);
  PutLe(file, uint32_t(channels * 4), 2);
  PutLe(file, 32, 2);
  std::fwrite("data", 1, 4, file);
  PutLe(file, dataBytes, 4);
}

int Receive(const NdiApi& api, const Options& options) {
  if (options.words.size() != 2) return 2;
  std::FILE* file = std::fopen(options.words[1].c_str(), "wb");
  if (file == nullptr) return 1;
  NdiRecvSettingsV3 settings{{options.words[0].c_str(), nullptr}, kNdiColorFormatFastest, kNdiBandwidthAudioOnly,
                             false, "osmivane-ndi-peer"};
  NdiRecvInstance* receiver = api.recv_create_v3(&settings);
  if (receiver == nullptr) return 1;
  int rate = 0, channels = 0;
  uint32_t dataBytes = 0;
  WriteWavHeader(file, 48000, 2, 0);
  std::vector<float> interleaved;
  Clock::time_point end = EndAfter(options.seconds);
  while (TimeLeft(end)) {
    NdiAudioFrameV3 frame{};
    if (api.recv_capture_v3(receiver, nullptr, &frame, nullptr, 50) != kNdiFrameAudio) continue;
    bool usable = frame.fourcc == kNdiFourccFltp && frame.data != nullptr && frame.samples > 0 && frame.channels > 0 &&
                  (channels == 0 || (frame.channels == channels && frame.sampleRate == rate));
    if (usable) {
      rate = frame.sampleRate;
      channels = frame.channels;
      interleaved.resize(size_t(frame.samples) * size_t(channels));
      for (int i = 0; i < frame.samples; ++i)
        for (int c = 0; c < channels; ++c)
          std::memcpy(&interleaved[size_t(i) * size_t(channels) + size_t(c)],
                      frame.data + size_t(c) * size_t(frame.channelStrideBytes) + size_t(i) * 4, 4);
      std::fwrite(interleaved.data(), 4, interleaved.size(), file);
      dataBytes += uint32_t(interleaved.size() * 4);
    }
    api.recv_free_audio_v3(receiver, &frame);
  }
  api.recv_destroy(receiver);
  WriteWavHeader(file, rate > 0 ? rate : 48000, channels > 0 ? channels : 2, dataBytes);
  std::fclose(file);
  std::printf("received %u bytes\n", dataBytes);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: osmivane-ndi-peer list|publish|hold|receive ... (see the comment at the top of main.cpp)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::string command = argv[1];
  if (command != "list" && command != "publish" && command != "hold" && command != "receive") return Usage();
  const NdiApi* api = StartRuntime(options);
  if (api == nullptr) return 1;
  int result = command == "list"      ? List(*api, options)
               : command == "publish" ? Publish(*api, options)
               : command == "hold"    ? Hold(*api, options)
                                      : Receive(*api, options);
  api->destroy();
  return result;
}
