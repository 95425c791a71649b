// Opening the files the programs read and append to: only regular files, and
// never waiting in open(2). A FIFO, a device or a socket put where a file
// belongs is refused with a message, instead of blocking the program (a FIFO
// without a writer) or reading a device without end.
#pragma once

#include <sys/types.h>

#include <string>

namespace stationdb {

// Opens path with flags (plus O_CLOEXEC and O_NOCTTY), without blocking, and
// returns a descriptor in blocking mode. -1 with errno set when open(2)
// failed or path is a directory (EISDIR), so that callers can take a missing
// file as they need; throws FileError naming the file and what it is when it
// is a FIFO, a device or a socket.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0666);

// "a FIFO", "a directory", "a character device", ... for the file type of mode.
std::string FileKind(mode_t mode);

}  // namespace stationdb
