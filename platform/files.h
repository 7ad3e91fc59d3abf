// Files and the one path resolver of the game.
//
// Names in the game use '\' between folders. The resolver turns a name into a
// native path: relative names are taken from the home folder (the folder of the
// executable unless set otherwise), "CD:" stands for the home folder, '\'
// becomes '/', and each component that exists is matched case-insensitively.
// Names from outside (data, saved games, INI files, the network) are
// resolved as untrusted: absolute names and ".." are refused. Drive letters
// ("C:") have no meaning here and are refused in every name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class Trust { Trusted, Untrusted };

// The executable's full path in game form ('\' separators, e.g. "\opt\game\estatory").
std::string GetModuleFileName();
void SetHomeFolder(const std::string& native_folder);
std::string HomeFolder();  // native, ends in '/'

std::optional<std::string> ResolvePath(std::string_view name, Trust trust = Trust::Trusted);
// True for an existing regular file (a link to one counts).
bool FileExists(std::string_view name);
// True when the file, every symbolic link followed, lies inside the folder.
bool StaysInside(std::string_view name, std::string_view folder);
bool DirectoryExists(std::string_view name);
// The names of the regular files (a link to one counts) in a folder whose
// names end in the suffix (ASCII case ignored), sorted by their bytes; at
// most max_names of them, the first in that order. Empty when the folder
// cannot be read.
std::vector<std::string> ListFolder(std::string_view folder, std::string_view suffix, std::size_t max_names);
// The full path of a name in game form, without touching the file system
// beyond the home folder ("." and ".." folded); empty for a drive letter.
std::string GetFullPathName(std::string_view name);
// Opens a regular file through the resolver (fopen modes); never waits on a
// FIFO or a device, which are refused.
std::FILE* OpenFile(std::string_view name, const char* mode, Trust trust = Trust::Trusted);
// The same for a native path, taken as it is.
std::FILE* OpenNativeFile(const std::string& native_path, const char* mode);
// A regular file read whole, unless it holds more than max_bytes (a sparse
// or padded file is refused by its size, without reading it).
struct BoundedRead {
  enum Status { Read, NotOpened, TooLarge, Failed } status = NotOpened;
  std::string bytes;       // the whole file when Read
  std::uint64_t size = 0;  // the file's size when opened
};
BoundedRead ReadFileBounded(std::string_view name, std::size_t max_bytes, Trust trust = Trust::Trusted);
BoundedRead ReadNativeFileBounded(const std::string& native_path, std::size_t max_bytes);
// False when the folder exists already or cannot be made.
bool CreateFolder(std::string_view name);
// Deletes a file (never a folder).
bool DeleteFile(std::string_view name);

// Called between the steps of a file replacement (tests stop a writer there).
using ReplaceStepHook = void (*)(void* user);
// Writes the bytes to a new file beside the native path, flushes it to the
// disk and renames it over the path: the path holds its old contents or the
// new ones, never a part, whenever the writer stops. The file keeps the mode
// of the one it replaces. False (and the old file kept) on any failure.
bool ReplaceFileContents(const std::string& native_path, const void* data, std::size_t size,
                         ReplaceStepHook step = nullptr, void* user = nullptr);
// The same for a name of the game, through the resolver.
bool ReplaceFile(std::string_view name, const void* data, std::size_t size, Trust trust = Trust::Trusted,
                 ReplaceStepHook step = nullptr, void* user = nullptr);
// Why the last failed replacement of this thread failed, for the person
// (a full disk, a folder or file that may not be written), and the system's
// words for it, for the log.
enum class WriteFailure { None, DiskFull, NotWritable, Other };
WriteFailure LastReplaceFailure();
std::string LastReplaceFailureText();

}  // namespace plat
