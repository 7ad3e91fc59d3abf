// DIRINI: the main INI file and the search paths for the engine's files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

// One misc-heap block: u32 byte length of the text, then folders, each
// NUL-terminated and ending in a backslash. A null pointer is an empty list.
struct LE_DIRINI_PathListRecord {
  std::uint32_t total_length;
  char text[1];
};
using LE_DIRINI_PathListPointer = LE_DIRINI_PathListRecord*;

constexpr int LE_DIRINI_MAX_PATH = 260;
constexpr int LE_DIRINI_MAX_INI_VALUE = 1023;
// Folders read from the INI file at start-up; keys past this are passed over.
constexpr int LE_DIRINI_MAX_INI_PATHS = 256;

extern LE_DIRINI_PathListPointer dirini_global_paths;
extern char dirini_ini_path[LE_DIRINI_MAX_PATH + 1];
extern char dirini_media_root[LE_DIRINI_MAX_PATH + 1];

void LI_DIRINI_InitSystem(const char* ini_file_name);
void LI_DIRINI_RemoveSystem();
int LE_DIRINI_AddPath(const char* folder, LE_DIRINI_PathListPointer* list);
// Copies folder number index into out (at most out_size - 1 characters).
int LE_DIRINI_GetPath(int index, char* out, std::size_t out_size, LE_DIRINI_PathListPointer list);
void LE_DIRINI_FreePathList(LE_DIRINI_PathListPointer* list);
int LE_DIRINI_MakePath(const char* folder, const char* name, std::string* out);
int LE_DIRINI_FileExists(const char* path);
// Looks for a file by its name, its last part and its type folder, at home and
// in the folders of the list and the global list. An untrusted name (from
// data) is only found inside those folders, symbolic links followed.
int LE_DIRINI_FindFile(const char* name, std::string* out, LE_DIRINI_PathListPointer list,
                       plat::Trust trust = plat::Trust::Trusted);
