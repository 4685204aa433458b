#pragma once
// ReaperStandIn: a stand-in for REAPER's host extension
// (IReaperHostApplication) for tests and for osmivane-host --reaper, offered
// by the host context. The plug-in's side of it is iplug::ReaperHost.
// getReaperApi gives three functions of REAPER's published API:
//
//   bool   GetSetMediaTrackInfo_String(MediaTrack*, const char* parm, char* buf, bool set)
//            "P_NAME" with set false: copies the track name (at most 511 bytes and a zero)
//   double GetMediaTrackInfo_Value(MediaTrack*, const char* parm)
//            "I_CUSTOMCOLOR": the native colour 0x00BBGGRR, bit 0x1000000 set when
//            the track has a colour of its own; "IP_TRACKNUMBER": the track number
//   void   ColorFromNative(int native, int* red, int* green, int* blue)
//
// and getReaperParent(1) gives the track (none when it does not exist).
//
// Threads: the plug-in calls these on whatever thread it likes (its idle work);
// the host changes the track from its main thread. The track is under mMutex.

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/vst3abi/com.h"

namespace osmivane::host {

struct ReaperTrack {
  bool exists = true;
  std::string name;
  bool nameFails = false;  // the name call answers false
  double number = 1;
  uint32_t nativeColour = 0;  // REAPER's form, as NativeColour gives it; 0: none of its own
};

class ReaperStandIn {
 public:
  // `withheld` names functions that getReaperApi pretends not to know.
  ReaperStandIn(ReaperTrack track, std::set<std::string> withheld);

  void* Interface() { return mFace.Pointer(); }
  v3_result Query(const v3_tuid iid, void** out);
  uint32_t AddRef() { return 1; }
  uint32_t Release() { return 1; }

  void SetName(const std::string& name);
  void SetNumber(double number);
  // 0xRRGGBB; none: no colour of its own.
  void SetColour(std::optional<uint32_t> colour);
  // The function names the plug-in asked getReaperApi for, in order.
  std::vector<std::string> Requested() const;

 private:
  struct Track {
    std::mutex* mutex;
    ReaperTrack* data;
  };
  void* GetApi(const char* name);
  void* GetParent(uint32_t which);

  static bool V3_API TrackInfoString(void* track, const char* parm, char* buffer, bool set);
  static double V3_API TrackInfoValue(void* track, const char* parm);
  static void V3_API ColorFromNative(int native, int* red, int* green, int* blue);

  using FaceT = vst3abi::Face<v3_reaper_host_application_cpp, ReaperStandIn>;
  static const v3_reaper_host_application_cpp kTable;
  FaceT mFace{&kTable, this};

  mutable std::mutex mMutex;
  ReaperTrack mTrack;
  Track mTrackHandle{&mMutex, &mTrack};  // what MediaTrack* points to
  std::set<std::string> mWithheld;
  std::vector<std::string> mRequested;
};

// REAPER's native colour form of 0xRRGGBB: 0x00BBGGRR with the custom bit.
uint32_t NativeColour(uint32_t rgb);

}  // namespace osmivane::host
