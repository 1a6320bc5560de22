#pragma once
// Replacing a file so that a reader sees either the old or the new content, never a mix: the bytes go
// to a temporary file in the same directory, which is synced and renamed over the target; then the
// directory is synced so the rename itself survives a power cut.
#include <cstddef>
#include <string>

namespace engine {

// False on any failure, with the reason in *error; the target is then untouched and no temporary
// file is left behind.
bool replaceFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error);

// Removes the temporary files ("<name>.png.tmpXXXXXX", "<name>.txt.tmpXXXXXX", "<name>.bak.tmpXXXXXX")
// that replacements in
// dir left behind when the process was killed between creating and renaming them; their targets are
// whole, old or new.
// Returns how many were removed.
int removeInterruptedTemporaries(const std::string& dir);

}  // namespace engine
