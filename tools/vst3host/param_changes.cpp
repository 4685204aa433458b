/*
 * Implements the tables through which a plug-in reads and adds parameter changes, one table for
 * the list and one for a single queue, over storage of fixed size. Each table entry is a
 * captureless lambda that turns the interface pointer back into its C++ object with FaceT::Of and
 * forwards to it. The host's Add and the plug-in's add_param_data both reach a queue through Make,
 * so the same limits hold for both. Clear drops only the number of queues in use; old points are
 * discarded when Make resets a queue for its next parameter.
 */
#include "tools/vst3host/param_changes.h"

namespace osmivane::host {

// ---- one queue -------------------------------------------------------------

const v3_param_value_queue_cpp ParameterChanges::Queue::kTable = [] {
  v3_param_value_queue_cpp t{};
  FaceT::FillUnknown(t);
  t.queue.get_param_id = [](void* self) { return FaceT::Of(self)->Id(); };
  t.queue.get_point_count = [](void* self) { return FaceT::Of(self)->Count(); };
  t.queue.get_point = [](void* self, int32_t index, int32_t* offset, double* value) {
    return FaceT::Of(self)->Point(index, offset, value);
  };
  t.queue.add_point = [](void* self, int32_t offset, double value, int32_t* index) {
    return FaceT::Of(self)->AddPoint(offset, value, index);
  };
  return t;
}();

ParameterChanges::Queue::Queue() = default;

v3_result ParameterChanges::Queue::Query(const v3_tuid iid, void** out) {
  if (vst3abi::SameIid(iid, v3_funknown_iid) || vst3abi::SameIid(iid, v3_param_value_queue_iid)) {
    *out = mFace.Pointer();
    return V3_OK;
  }
  *out = nullptr;
  return V3_NO_INTERFACE;
}

void ParameterChanges::Queue::Reset(v3_param_id id) {
  mId = id;
  mCount = 0;
}

v3_result ParameterChanges::Queue::Point(int32_t index, int32_t* offset, double* value) const {
  if (index < 0 || index >= mCount || offset == nullptr || value == nullptr) return V3_INVALID_ARG;
  *offset = mOffsets[index];
  *value = mValues[index];
  return V3_OK;
}

v3_result ParameterChanges::Queue::AddPoint(int32_t offset, double value, int32_t* index) {
  // A point at the offset of the last one replaces it.
  if (mCount > 0 && mOffsets[mCount - 1] == offset) {
    mValues[mCount - 1] = value;
    if (index) *index = mCount - 1;
    return V3_OK;
  }
  // Offsets may not go backwards: after points at 0 and 32, one at 16 is refused. The same-offset
  // case above runs first, so even a full queue still takes a new value for its last offset.
  if (mCount >= kMaxPoints || (mCount > 0 && offset < mOffsets[mCount - 1])) return V3_FALSE;
  mOffsets[mCount] = offset;
  mValues[mCount] = value;
  if (index) *index = mCount;
  ++mCount;
  return V3_OK;
}

// ---- the changes of one block -----------------------------------------------

const v3_param_changes_cpp ParameterChanges::kTable = [] {
  v3_param_changes_cpp t{};
  FaceT::FillUnknown(t);
  t.changes.get_param_count = [](void* self) { return FaceT::Of(self)->mUsed; };
  t.changes.get_param_data = [](void* self, int32_t index) -> v3_param_value_queue** {
    ParameterChanges* c = FaceT::Of(self);
    // Bounded by mUsed and not by the vector's size, because queues past it can still hold points
    // of an earlier block.
    if (index < 0 || index >= c->mUsed) return nullptr;
    return static_cast<v3_param_value_queue**>(c->mQueues[static_cast<size_t>(index)].Interface());
  };
  t.changes.add_param_data = [](void* self, v3_param_id* id, int32_t* index) -> v3_param_value_queue** {
    if (id == nullptr) return nullptr;
    Queue* q = FaceT::Of(self)->Make(*id, index);
    return q ? static_cast<v3_param_value_queue**>(q->Interface()) : nullptr;
  };
  return t;
}();

// Builds the queues in place, as each one's mFace takes the queue's own address; growing the
// vector later could move them and invalidate pointers already handed out.
ParameterChanges::ParameterChanges() : mQueues(kMaxQueues) {}

v3_result ParameterChanges::Query(const v3_tuid iid, void** out) {
  if (vst3abi::SameIid(iid, v3_funknown_iid) || vst3abi::SameIid(iid, v3_param_changes_iid)) {
    *out = mFace.Pointer();
    return V3_OK;
  }
  *out = nullptr;
  return V3_NO_INTERFACE;
}

void ParameterChanges::Clear() { mUsed = 0; }

ParameterChanges::Queue* ParameterChanges::Make(v3_param_id id, int32_t* index) {
  for (int32_t i = 0; i < mUsed; ++i) {
    if (mQueues[static_cast<size_t>(i)].Id() == id) {
      if (index) *index = i;
      return &mQueues[static_cast<size_t>(i)];
    }
  }
  if (mUsed >= kMaxQueues) return nullptr;
  Queue& q = mQueues[static_cast<size_t>(mUsed)];
  q.Reset(id);
  if (index) *index = mUsed;
  ++mUsed;
  return &q;
}

// Also false when the offset lies before the last point of the parameter's queue.
bool ParameterChanges::Add(v3_param_id id, int32_t offset, double normalized) {
  Queue* q = Make(id, nullptr);
  return q != nullptr && q->AddPoint(offset, normalized, nullptr) == V3_OK;
}

}  // namespace osmivane::host
