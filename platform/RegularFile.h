#pragma once
// Reading a file the user or another program may have replaced by anything: only a regular file of a bounded size is
// read, and opening never waits (a FIFO with no writer would block the caller for ever). Every reader of a path a
// user, a host or a folder scan names goes through here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

enum class ReadOutcome {
  Read,
  Missing,     // nothing at the path
  NotRegular,  // a folder, FIFO, device or socket: never read from
  TooLarge,
  Unreadable
};

// Opens the path for reading without waiting and keeps it only when it is a regular file: a blocking descriptor
// (the caller closes it) and its size, or -1 with the reason in outcome (errno tells more for Unreadable).
int OpenRegularFile(const std::string& path, ReadOutcome& outcome, uint64_t& size);
// The same for a name in an open folder (platform/OpenedFolder): a symbolic link at the name is never followed and
// counts as NotRegular.
int OpenRegularFileAt(int folder, const std::string& name, ReadOutcome& outcome, uint64_t& size);

// Reads exactly count bytes at offset of an open descriptor (interrupted reads resumed); false at the end of the
// file or on an error.
bool ReadFullyAt(int fd, uint64_t offset, void* out, size_t count);
// Writes all of data to a descriptor (interrupted and partial writes resumed); false on an error.
bool WriteFully(int fd, std::string_view data);

// Replaces out with the whole file when it is a regular file of at most maxBytes; out is left alone otherwise.
ReadOutcome ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes);
ReadOutcome ReadRegularFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes);
ReadOutcome ReadRegularFileAt(int folder, const std::string& name, std::string& out, size_t maxBytes);
ReadOutcome ReadRegularFileAt(int folder, const std::string& name, std::vector<uint8_t>& out, size_t maxBytes);

// The reason for a message after "<path>: ": "no such file", "not a regular file", "larger than 1 MiB", "cannot be
// read (Permission denied)" (errno as the refusing call left it).
std::string DescribeRefusal(ReadOutcome outcome, size_t maxBytes);

}  // namespace kv::platform
