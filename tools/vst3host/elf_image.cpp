/*
 * Decides from a file's headers whether it can be mapped as an x86-64 shared object. The checks
 * run from cheap to specific: file kind, ELF header, program header table, then each loadable
 * segment. Each step relies on the bounds proved by the one before, so their order matters. The
 * first failure returns its reason as text, and an empty string means that none was found.
 */
#include "tools/vst3host/elf_image.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace osmivane::host {
namespace {

// The most program headers a sane object has; the field allows 65535.
constexpr size_t kMaxProgramHeaders = 4096;

bool ReadAt(int fd, void* out, size_t size, uint64_t offset) {
  auto* bytes = static_cast<uint8_t*>(out);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, bytes + got, size - got, static_cast<off_t>(offset + got));
    // A signal may interrupt the read before any byte arrives; that is retried. A result of 0 is
    // the end of the file and counts as failure, since the caller needs all the bytes.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string ElfImageProblem(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the S_ISREG test below
  // then turns it away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return "it is not a regular file";
  const auto size = static_cast<uint64_t>(info.st_size);
  const std::string damaged = "it is damaged: ";

  Elf64_Ehdr header{};
  if (size < sizeof header || !ReadAt(fd, &header, sizeof header, 0)) return damaged + "too short for an ELF header";
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "it is not an ELF shared object";
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_machine != EM_X86_64) {
    return "it is not a 64-bit x86-64 shared object";
  }
  if (header.e_type != ET_DYN) return "it is not a shared object";
  // The table is read straight into an array of Elf64_Phdr, so the entry size must match exactly.
  if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum > kMaxProgramHeaders) {
    return damaged + "its program header table is malformed";
  }
  const uint64_t tableBytes = uint64_t(header.e_phnum) * sizeof(Elf64_Phdr);
  // Subtracting after the first test avoids a sum that could wrap. In a file of 1000 bytes with
  // the table at 900, two headers of 56 bytes need 112 and only 100 are left, so it is refused.
  if (header.e_phoff > size || tableBytes > size - header.e_phoff) {
    return damaged + "its program headers lie past the end of the file";
  }
  std::vector<Elf64_Phdr> headers(header.e_phnum);
  if (!ReadAt(fd, headers.data(), tableBytes, header.e_phoff)) return damaged + "its program headers cannot be read";
  for (const Elf64_Phdr& segment : headers) {
    if (segment.p_type != PT_LOAD) continue;
    // With 10000 bytes, a segment at 4096 of 8192 bytes has only 5904 left, and the message says
    // 12288 are needed. The test uses p_filesz, as memory beyond it is not backed by the file.
    if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) {
      return damaged + "the file is cut short (" + std::to_string(size) + " bytes, its segments need " +
             std::to_string(segment.p_offset + segment.p_filesz) + ")";
    }
  }
  return {};
}

}  // namespace osmivane::host
