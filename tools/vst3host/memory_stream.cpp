/*
 * Keeps a byte stream in memory with one position shared by reading, writing and seeking. The
 * table entries forward to Read, Write and Seek, which check their arguments before they change
 * anything. Reads stop at the end of the bytes, while writes overwrite in place and grow the
 * buffer when needed. To read back what was just written, the caller must seek first.
 */
#include "tools/vst3host/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace osmivane::host {

const v3_bstream_cpp MemoryStream::kTable = [] {
  v3_bstream_cpp t{};
  FaceT::FillUnknown(t);
  t.stream.read = [](void* self, void* buffer, int32_t count, int32_t* done) {
    return FaceT::Of(self)->Read(buffer, count, done);
  };
  t.stream.write = [](void* self, void* buffer, int32_t count, int32_t* done) {
    return FaceT::Of(self)->Write(buffer, count, done);
  };
  t.stream.seek = [](void* self, int64_t pos, int32_t mode, int64_t* result) {
    return FaceT::Of(self)->Seek(pos, mode, result);
  };
  t.stream.tell = [](void* self, int64_t* pos) -> v3_result {
    if (pos == nullptr) return V3_INVALID_ARG;
    *pos = static_cast<int64_t>(FaceT::Of(self)->mPos);
    return V3_OK;
  };
  return t;
}();

v3_result MemoryStream::Query(const v3_tuid iid, void** out) {
  if (vst3abi::SameIid(iid, v3_funknown_iid) || vst3abi::SameIid(iid, v3_bstream_iid)) {
    *out = mFace.Pointer();
    return V3_OK;
  }
  *out = nullptr;
  return V3_NO_INTERFACE;
}

v3_result MemoryStream::Read(void* buffer, int32_t count, int32_t* done) {
  if (count < 0 || (buffer == nullptr && count > 0)) return V3_INVALID_ARG;
  // The position may lie past the end after a seek; the min then makes left 0 instead of letting
  // the subtraction wrap.
  const size_t left = mBytes.size() - std::min(mPos, mBytes.size());
  const size_t n = std::min(left, static_cast<size_t>(count));
  if (n > 0) std::memcpy(buffer, mBytes.data() + mPos, n);
  mPos += n;
  // A short read is still V3_OK, so the count tells the caller: with 10 bytes, position 8 and
  // count 5, it gets 2.
  if (done) *done = static_cast<int32_t>(n);
  return V3_OK;
}

v3_result MemoryStream::Write(const void* buffer, int32_t count, int32_t* done) {
  if (count < 0 || (buffer == nullptr && count > 0)) return V3_INVALID_ARG;
  const size_t n = static_cast<size_t>(count);
  // Only grows, so a write in the middle keeps the bytes after it. With 4 bytes, position 6 and
  // count 2, the size becomes 8 and bytes 4 and 5 are zero.
  if (mPos + n > mBytes.size()) mBytes.resize(mPos + n);
  if (n > 0) std::memcpy(mBytes.data() + mPos, buffer, n);
  mPos += n;
  if (done) *done = count;
  return V3_OK;
}

v3_result MemoryStream::Seek(int64_t pos, int32_t mode, int64_t* result) {
  int64_t base = 0;
  if (mode == V3_SEEK_CUR) base = static_cast<int64_t>(mPos);
  else if (mode == V3_SEEK_END) base = static_cast<int64_t>(mBytes.size());
  else if (mode != V3_SEEK_SET) return V3_INVALID_ARG;
  // Only a positive pos can overflow, as base is not negative. From the end of 10 bytes, -3 gives
  // 7, while -11 gives -1 and is refused with the position unchanged.
  if ((pos > 0 && base > std::numeric_limits<int64_t>::max() - pos) || base + pos < 0) return V3_INVALID_ARG;
  // Past the end is allowed, as for a file: a read there gives nothing and
  // a write there fills the gap with zeros.
  mPos = static_cast<size_t>(base + pos);
  if (result) *result = static_cast<int64_t>(mPos);
  return V3_OK;
}

}  // namespace osmivane::host
