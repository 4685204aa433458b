#pragma once
// Replacing a file so that a reader, in this process or another, sees either
// the old content or the new one, never a torn file. Used for files that
// several plug-in instances and processes share (the update check's cache;
// preset files follow the same pattern).
//
// The content goes to a temporary file beside the target (the target's name,
// ".tmp-" and a random 32-bit number), created exclusively and without
// following a link planted under that name; every byte is written (short
// writes and interrupted calls resumed), synced to disk and the file closed
// with its result checked; then it is renamed over the target in one move and
// the folder is synced so the new name itself survives a power loss.
//
// Blocks on the file system on the calling thread; locks nothing and keeps no
// state, so any thread may call it. Several writers of one target each use
// their own temporary file and the last rename wins. Failures are values:
// false, with the previous target untouched and the temporary file removed;
// nothing is thrown or shown.

#include <filesystem>
#include <string_view>

namespace osmivane {

// Creates the target's missing parent folders first. True when the target
// now holds exactly the content.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view content);

}  // namespace osmivane
