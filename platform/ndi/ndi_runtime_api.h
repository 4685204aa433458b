#pragma once
// The NDI runtime as the plug-in sees it: the records it fills and the table
// of operations it calls. The runtime is a shared library loaded at run time
// (see ndi_runtime.h); its entry point returns a pointer to one NdiApi.
//
// These are the project's own declarations, written from the operations the
// plug-in calls. They are deliberately not binary-compatible with any vendor
// runtime: our runtime has a file name of its own, so a vendor library is never
// loaded against this header.

#include <cstdint>

extern "C" {

// Opaque instances made by the runtime.
struct NdiFindInstance;
struct NdiSendInstance;
struct NdiRecvInstance;

// A source on the network. The name may be null in what the runtime reports.
struct NdiSourceDescriptor {
  const char* name;  // full name, UTF-8
  const char* url;   // null: let the runtime find the source by name
};

struct NdiFindSettings {
  bool showLocalSources;
  const char* groups;          // null: no groups
  const char* extraAddresses;  // null: none
};

struct NdiSendSettings {
  const char* name;  // UTF-8
  const char* groups;
  bool clockVideo;
  bool clockAudio;
};

struct NdiRecvSettingsV3 {
  NdiSourceDescriptor source;
  int32_t colorFormat;  // kNdiColorFormatFastest
  int32_t bandwidth;    // kNdiBandwidthAudioOnly
  bool allowVideoFields;
  const char* receiverName;
};

// One block of audio. For "FLTp", channel c starts at data + c * channelStrideBytes.
struct NdiAudioFrameV3 {
  int32_t sampleRate;
  int32_t channels;
  int32_t samples;
  int64_t timecode;  // kNdiTimecodeSynthesize: the runtime makes one up
  uint32_t fourcc;
  uint8_t* data;
  int32_t channelStrideBytes;
  const char* metadata;  // null: none
  int64_t timestamp;
};

// Values of recv_capture_v3.
enum : int32_t { kNdiFrameNone = 0, kNdiFrameAudio = 2, kNdiFrameError = 4 };
enum : int32_t { kNdiColorFormatFastest = 100, kNdiBandwidthAudioOnly = 10 };
constexpr int64_t kNdiTimecodeSynthesize = INT64_MAX;
// Planar 32-bit float, the four characters "FLTp" read as a little-endian word.
constexpr uint32_t kNdiFourccFltp = uint32_t('F') | uint32_t('L') << 8 | uint32_t('T') << 16 | uint32_t('p') << 24;

struct NdiApi {
  bool (*initialize)();
  void (*destroy)();
  bool (*is_supported_CPU)();

  NdiFindInstance* (*find_create_v2)(const NdiFindSettings* settings);
  void (*find_destroy)(NdiFindInstance* finder);
  bool (*find_wait_for_sources)(NdiFindInstance* finder, uint32_t timeoutMs);
  const NdiSourceDescriptor* (*find_get_current_sources)(NdiFindInstance* finder, uint32_t* count);

  NdiSendInstance* (*send_create)(const NdiSendSettings* settings);
  void (*send_destroy)(NdiSendInstance* sender);
  const NdiSourceDescriptor* (*send_get_source_name)(NdiSendInstance* sender);
  void (*send_send_audio_v3)(NdiSendInstance* sender, const NdiAudioFrameV3* frame);
  int32_t (*send_get_no_connections)(NdiSendInstance* sender, uint32_t timeoutMs);

  NdiRecvInstance* (*recv_create_v3)(const NdiRecvSettingsV3* settings);
  void (*recv_destroy)(NdiRecvInstance* receiver);
  int32_t (*recv_capture_v3)(NdiRecvInstance* receiver, void* video, NdiAudioFrameV3* audio, void* metadata,
                             uint32_t timeoutMs);
  void (*recv_free_audio_v3)(NdiRecvInstance* receiver, const NdiAudioFrameV3* audio);
  int32_t (*recv_get_no_connections)(NdiRecvInstance* receiver);

  // The runtime's own controls (test switches, counters); the plug-in never
  // touches it. May be null.
  const void* runtimeExtension;
};

// The entry point "NDIlib_v6_3_load": the table, or null when the runtime cannot start.
using NdiLoadEntry = const NdiApi* (*)();

}  // extern "C"
