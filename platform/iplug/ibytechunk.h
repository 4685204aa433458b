#pragma once
// iplug::IByteChunk: a growable byte buffer for state chunks, with typed puts
// and gets. Every read is bounded: a read that would run past the end, start
// before the beginning or take a negative length fails with -1 and copies
// nothing, because chunks come from preset files that users exchange.

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace iplug {

class IByteChunk {
 public:
  IByteChunk() = default;

  // Appends size bytes; returns the new size.
  int PutBytes(const void* data, int size);
  // Copies size bytes at startPos into out; returns the position after them, or
  // -1 (and copies nothing) when they are not all inside the chunk.
  int GetBytes(void* out, int size, int startPos) const;

  template <typename T>
  int Put(const T* value) {
    static_assert(std::is_trivially_copyable_v<T>);
    return PutBytes(value, static_cast<int>(sizeof(T)));
  }
  template <typename T>
  int Get(T* value, int startPos) const {
    static_assert(std::is_trivially_copyable_v<T>);
    return GetBytes(value, static_cast<int>(sizeof(T)), startPos);
  }

  // A string as a 32-bit length and its bytes (no terminator).
  int PutStr(const std::string& text);
  // Reads a string written by PutStr; -1 when the length is negative or runs
  // past the end (out is then unchanged).
  int GetStr(std::string& out, int startPos) const;

  int Size() const { return static_cast<int>(mBytes.size()); }
  void Resize(int size) { mBytes.resize(size > 0 ? static_cast<size_t>(size) : 0); }
  void Clear() { mBytes.clear(); }
  uint8_t* GetData() { return mBytes.data(); }
  const uint8_t* GetData() const { return mBytes.data(); }

 private:
  std::vector<uint8_t> mBytes;
};

}  // namespace iplug
