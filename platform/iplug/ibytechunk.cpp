/*
 * Appends to a byte vector and reads it back by position. Successful reads return the position
 * after what they took, so the result of one read is the start of the next.
 */
#include "platform/iplug/ibytechunk.h"

namespace iplug {

int IByteChunk::PutBytes(const void* data, int size) {
  if (size > 0) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    mBytes.insert(mBytes.end(), bytes, bytes + size);
  }
  return Size();
}

int IByteChunk::GetBytes(void* out, int size, int startPos) const {
  // Added in 64 bits, because startPos + size could overflow an int and escape the bound check.
  const int64_t end = static_cast<int64_t>(startPos) + size;
  if (startPos < 0 || size < 0 || end > static_cast<int64_t>(mBytes.size())) return -1;
  if (size > 0) std::memcpy(out, mBytes.data() + startPos, static_cast<size_t>(size));
  return static_cast<int>(end);
}

int IByteChunk::PutStr(const std::string& text) {
  const int32_t length = static_cast<int32_t>(text.size());
  Put(&length);
  return PutBytes(text.data(), length);
}

int IByteChunk::GetStr(std::string& out, int startPos) const {
  int32_t length = 0;
  const int textPos = Get(&length, startPos);
  if (textPos < 0 || length < 0) return -1;
  // The length comes from the chunk itself, so it is checked before out is touched.
  const int64_t end = static_cast<int64_t>(textPos) + length;
  if (end > static_cast<int64_t>(mBytes.size())) return -1;
  out.assign(reinterpret_cast<const char*>(mBytes.data()) + textPos, static_cast<size_t>(length));
  return static_cast<int>(end);
}

}  // namespace iplug
