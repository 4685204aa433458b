#pragma once
// The stand-in runtime's own controls, reached through NdiApi::runtimeExtension.
// Only tests and the peer tool use them; the plug-in never does.

#include <cstdint>

extern "C" {

// Counters since the library was loaded.
struct NdiStandinStats {
  int64_t loads;             // calls of the entry point
  int64_t initializeCalls;
  int64_t destroyCalls;
  int64_t liveInstances;     // finders, senders and receivers not yet destroyed
  int64_t framesSent;        // frames accepted by send_send_audio_v3
  int64_t framesDelivered;   // frames a receiver read off the wire
  int64_t framesDropped;     // frames dropped by a full queue or a drop switch
  int64_t framesCaptured;    // frames handed out by recv_capture_v3
  int64_t framesFreed;       // frames given back through recv_free_audio_v3
  int64_t protocolErrors;    // connections dropped for a malformed message
  int64_t misuse;            // calls the runtime refused (bad arguments, unknown buffers, not initialised)
};

struct NdiStandinControl {
  // Replaces every fault switch (same form as OSMIVANE_NDI_FAULTS); null or "" clears them.
  void (*setFaults)(const char* faults);
  void (*readStats)(NdiStandinStats* out);
  // Why the registry folder cannot be used, as a line of text ("" when it
  // can); at most size - 1 bytes and a terminating zero.
  void (*registryProblem)(char* out, uint32_t size);
};

}  // extern "C"

// Environment variables the stand-in reads.
#define OSMIVANE_NDI_ENV_FAULTS "OSMIVANE_NDI_FAULTS"      // fault switches, read when the library loads
#define OSMIVANE_NDI_ENV_REGISTRY "OSMIVANE_NDI_REGISTRY"  // registry folder, read by each create
#define OSMIVANE_NDI_ENV_MACHINE "OSMIVANE_NDI_MACHINE"    // machine label of published names
