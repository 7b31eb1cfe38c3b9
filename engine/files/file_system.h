// The one place where the game's file names meet this file system. The game
// names its files as it always has: relative to the data folder (the working
// directory), with backslashes, sometimes with a drive ("C:\Stats\x.txt").
// Every open, remove, rename, mkdir, directory listing and change of directory
// goes through here, so no file or folder with a backslash in its name can
// ever appear.
//
// Mapping: a backslash becomes "/"; a path that starts with a drive ("X:")
// is placed in the drive folder (see SetDriveRoot) under the lower-case
// letter; anything else is used as it stands (relative paths stay relative
// to the working directory, absolute ones stay absolute).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The file-system form of a game path.
std::string NativePath(std::string_view gamePath);

// Folder that holds the drive roots: "C:\a" maps to <folder>/c/a. Default:
// the GAME_DRIVE_ROOT environment variable when set, else "drives" inside
// the data folder (the working directory at first use). An empty or null
// folder restores the default.
void SetDriveRoot(const char* folder);
std::string DriveRoot();

// stdio open of a game path (modes as fopen). Null on failure, errno set.
FILE* OpenFile(const char* gamePath, const char* mode);
// Deletes a file; false when it could not (a missing file included).
bool RemoveFile(const char* gamePath);
// Renames a file, replacing the target atomically.
bool RenameFile(const char* fromGamePath, const char* toGamePath);
// Creates one folder level. True when the folder exists afterwards. A bare
// drive ("C:") creates the drive's folder with every folder above it.
bool MakeDirectory(const char* gamePath);
// True when the path names an existing file or folder.
bool PathExists(const char* gamePath);
bool IsDirectory(const char* gamePath);
// Changes the process's working directory. Prefer full game paths: the trace
// and the logs fix their folders on first use, but nothing else does.
bool ChangeDirectory(const char* gamePath);
// The working directory in file-system form ("" when it cannot be read).
std::string CurrentDirectory();
// The absolute file-system form of a game path; the file need not exist.
// Empty when the working directory cannot be read.
std::string FullNativePath(const char* gamePath);

struct DirEntry {
  std::string name;  // the entry's own name, no folder
  bool isDirectory = false;
};
// The entries of a folder whose names match `pattern` (a shell pattern such
// as "*.h", letters compared without case, since the game names its files in
// whatever case it likes),
// sorted by name without case so the order never depends on the disk. Empty
// when the folder does not exist. "." and ".." are never listed.
std::vector<DirEntry> ListDirectory(const char* gamePath, const char* pattern);

// Replaces a file's whole contents so that an interrupted write leaves the
// old file or the new one, never a mixture: the bytes go to "<path>.tmp",
// which is flushed to the disk (when `sync`), renamed over the file, and the
// folder entry is flushed. False, with the old file untouched and errno
// naming the error, on any error.
bool ReplaceFileContents(const char* gamePath, const void* bytes, size_t n, bool sync);

// Appends what is left of an open file to `out`, in one allocation when the
// file's size is known (a picture or font file is megabytes, and growing the
// buffer chunk by chunk copies it many times). False on a read error; `out`
// then holds what was read.
bool ReadRestOfFile(FILE* file, std::vector<unsigned char>& out);
bool ReadRestOfFile(FILE* file, std::vector<char>& out);
// The whole file named by a game path in `out` (replaced only on success).
// False when it cannot be opened or read; *opened, when given, says which.
bool ReadWholeFile(const char* gamePath, std::vector<unsigned char>& out, bool* opened = nullptr);

// Flushes a written file and its folder entry to the disk. False on an error.
bool SyncFile(FILE* file);
bool SyncDirectoryOf(const char* gamePath);
