#pragma once
// Writing our own files (the options file, "fileCheck.cfg", the launcher's
// files) so that a reader finds the old content or the new, never a part of
// it, also after a full disk or a crash in the middle.

#include <filesystem>
#include <string_view>

// Writes content to a new file beside path (its name + ".tmp"), checks every write and the close,
// syncs it to the disk and renames it over path. A link at path is followed:
// the file it names is replaced and the link kept. Anything other than a
// regular file at the end of the path (a folder, a device) is left alone and
// fails. On failure path is unchanged, the temporary file is removed and errno
// tells why; returns false.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view content);

// Test seam: the steps of writeFileAtomically a test can make fail.
enum class AtomicFileStep { Open, Write, Sync, Close, Rename };

// Makes the nth time (from 1) any later writeFileAtomically reaches step fail
// with errno error, once; nth 0 clears it. Tests only.
void failAtomicFileStep(AtomicFileStep step, int nth, int error);
