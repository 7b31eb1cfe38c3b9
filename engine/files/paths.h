// Path helpers of the engine: macro expansion and normalisation of game
// paths, creation of a file's folders, and opening a file for reading.
// Paths are written with backslashes; file_system.h maps them to disk.
#pragma once

#include <cstddef>
#include <cstdint>

// Path buffers hold 259 characters and the terminator.
constexpr size_t kMaxPath = 260;

// Writes the expanded ("~", "$DATA_ROOT::", "$MY_DOCUMENTS::",
// "$MY_APP_DOCUMENTS::" at the start; all roots are empty) and normalised form
// of `source` into `destination` (kMaxPath characters, always terminated;
// longer results are cut). `source` and `destination` may not overlap.
void ExpandPath(const char* source, char* destination);

// In place (the result is never longer): "/" becomes "\", runs of
// separators collapse (a leading pair survives), "\.." removes the component
// before it, "\." components go, trailing separators go.
void NormalisePath(char* path);

// Creates every folder on the path of a file (the last component is the file
// and is not created). The root of an absolute path ("\", "/", "C:\", a
// leading "\\") is kept. Existing folders and failures are ignored.
void MakeDirectories(const char* path);

// A file opened for reading with OpenForRead.
struct FileHandle {
  int fd = -1;
  bool IsValid() const { return fd >= 0; }
};

// Expands the path and opens an existing file for reading (sequential scan).
// An open refused because another process holds the file is retried every
// 100 ms for at most 5 s, then given up with a trace line.
bool OpenForRead(const char* path, FileHandle& out);
// Closes the handle and marks it as holding none; harmless on an empty one.
void CloseOverlappedFile(FileHandle& handle);
// Reads up to n bytes (as many as the file still holds); returns the count
// read, or -1 on a read error.
int64_t ReadFromHandle(FileHandle& handle, void* destination, size_t n);
// The file's size in bytes; 0 when it cannot be read.
uint64_t HandleFileSize(const FileHandle& handle);
