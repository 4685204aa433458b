#pragma once
// A module's shared object, checked before dlopen maps it: the loader maps
// each loadable segment straight from the file, so a file cut short inside
// one faults (SIGBUS) on first touch instead of failing. The check reads only
// the ELF header and the program headers, bounded by the file's size.

#include <string>

namespace osmivane::host {

// Empty when the file is a 64-bit little-endian x86-64 ELF shared object
// whose program headers and loadable segments lie inside it; otherwise the
// reason ("it is damaged: ..."), for a text that names the path.
std::string ElfImageProblem(const std::string& path);

}  // namespace osmivane::host
