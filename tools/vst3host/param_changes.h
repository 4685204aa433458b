#pragma once
// ParameterChanges: the host's IParameterChanges with its IParamValueQueues,
// handed to process() as the block's input parameter changes. The audio
// thread refills it for every block; space for kMaxQueues queues of
// kMaxPoints points is made up front, so filling it does not allocate.
// Owned by the host; the plug-in's references do not free it.

#include <cstdint>
#include <vector>

#include "platform/vst3abi/com.h"

namespace osmivane::host {

class ParameterChanges {
 public:
  static constexpr int32_t kMaxQueues = 64;
  static constexpr int32_t kMaxPoints = 64;

  ParameterChanges();

  void* Interface() { return mFace.Pointer(); }
  v3_result Query(const v3_tuid iid, void** out);
  uint32_t AddRef() { return 1; }
  uint32_t Release() { return 1; }

  void Clear();
  // Adds a point to the parameter's queue (made on first use); points of a
  // queue must come in offset order. False when the space is used up.
  bool Add(v3_param_id id, int32_t offset, double normalized);
  int32_t QueueCount() const { return mUsed; }

 private:
  class Queue {
   public:
    Queue();
    void* Interface() { return mFace.Pointer(); }
    v3_result Query(const v3_tuid iid, void** out);
    uint32_t AddRef() { return 1; }
    uint32_t Release() { return 1; }

    void Reset(v3_param_id id);
    v3_param_id Id() const { return mId; }
    int32_t Count() const { return mCount; }
    v3_result Point(int32_t index, int32_t* offset, double* value) const;
    v3_result AddPoint(int32_t offset, double value, int32_t* index);

   private:
    using FaceT = vst3abi::Face<v3_param_value_queue_cpp, Queue>;
    static const v3_param_value_queue_cpp kTable;
    FaceT mFace{&kTable, this};
    v3_param_id mId = 0;
    int32_t mCount = 0;
    int32_t mOffsets[kMaxPoints] = {};
    double mValues[kMaxPoints] = {};
  };

  Queue* Make(v3_param_id id, int32_t* index);

  using FaceT = vst3abi::Face<v3_param_changes_cpp, ParameterChanges>;
  static const v3_param_changes_cpp kTable;
  FaceT mFace{&kTable, this};
  std::vector<Queue> mQueues;
  int32_t mUsed = 0;
};

}  // namespace osmivane::host
