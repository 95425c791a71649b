// Opening the files the programs read and append to: only regular files, and
// never waiting in open(2). A FIFO, a device or a socket put where a file
// belongs is refused with a message, instead of blocking the program (a FIFO
// without a writer) or reading a device without end.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "base/result.h"
#include "base/unique_fd.h"

namespace base {

// Opens path with flags (plus O_CLOEXEC and O_NOCTTY), without blocking, and
// returns a descriptor in blocking mode. The error names the file: "PATH:
// ACTION: REASON" when open(2) failed (a directory: "Is a directory"), or
// what the file is when it is a FIFO, a device or a socket (or a symbolic
// link, when flags hold O_NOFOLLOW).
Result<UniqueFd> OpenRegularFile(const std::string& path, int flags, const std::string& action = "cannot open",
                                 mode_t mode = 0666);

// As OpenRegularFile, but a missing file (ENOENT) is no error: nullopt.
Result<std::optional<UniqueFd>> OpenRegularFileIfPresent(const std::string& path, int flags,
                                                         const std::string& action = "cannot open");

// "a FIFO", "a directory", "a character device", ... for the file type of mode.
std::string FileKind(mode_t mode);

// Writes all of bytes at the descriptor's position (going on after short
// writes and interruptions); the error names `what` and the reason.
Status WriteAll(int fd, std::string_view bytes, const std::string& what, const std::string& action = "cannot write");

// Closes fd and reports a failed close (a write the system could not
// finish), which a written file must not pass over. EINTR is no failure:
// the descriptor is closed then.
Status CloseChecked(UniqueFd& fd, const std::string& what, const std::string& action = "cannot close");

}  // namespace base
