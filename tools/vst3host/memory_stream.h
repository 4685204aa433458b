#pragma once
// MemoryStream: the host's IBStream over a byte vector, for getState and
// setState. Owned by the host for the length of one call; the plug-in's
// references do not free it. Reads and seeks are bounded by the bytes held.

#include <cstdint>
#include <vector>

#include "platform/vst3abi/com.h"

namespace osmivane::host {

class MemoryStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

  void* Interface() { return mFace.Pointer(); }
  v3_result Query(const v3_tuid iid, void** out);
  uint32_t AddRef() { return 1; }
  uint32_t Release() { return 1; }

  const std::vector<uint8_t>& Bytes() const { return mBytes; }

 private:
  v3_result Read(void* buffer, int32_t count, int32_t* done);
  v3_result Write(const void* buffer, int32_t count, int32_t* done);
  v3_result Seek(int64_t pos, int32_t mode, int64_t* result);

  using FaceT = vst3abi::Face<v3_bstream_cpp, MemoryStream>;
  static const v3_bstream_cpp kTable;
  FaceT mFace{&kTable, this};

  std::vector<uint8_t> mBytes;
  size_t mPos = 0;
};

}  // namespace osmivane::host
