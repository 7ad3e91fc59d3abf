// DIRINI: the main INI file beside the program and the search paths.
#include "TrevLib/L_DirIni.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TrevLib/L_Error.h"
#include "TrevLib/L_Memory.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/wstr.h"

LE_DIRINI_PathListPointer dirini_global_paths = nullptr;
char dirini_ini_path[LE_DIRINI_MAX_PATH + 1];
char dirini_media_root[LE_DIRINI_MAX_PATH + 1];

namespace {

constexpr const char* kSection = "Global Pathnames";
constexpr std::size_t kHeaderSize = offsetof(LE_DIRINI_PathListRecord, text);

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

bool StartsWithMedia(std::string_view folder) {
  return folder.size() >= 3 && plat::EqualNoCaseAscii(folder.substr(0, 3), "CD:");
}

// Calls visit for each folder of the list until it returns true; true then.
template <typename Visit>
bool ForEachFolder(const LE_DIRINI_PathListRecord* list, Visit visit) {
  if (!list) return false;
  std::size_t pos = 0;
  while (pos < list->total_length) {
    std::size_t length = strnlen(list->text + pos, list->total_length - pos);
    if (visit(std::string_view(list->text + pos, length))) return true;
    pos += length + 1;
  }
  return false;
}

// A folder is stored with its trailing backslash; stored folders, like the
// INI values they come from and go to, hold at most 1023 characters.
std::size_t StoredLength(std::string_view folder) {
  return folder.size() + (!folder.empty() && folder.back() == '\\' ? 0 : 1);
}
bool Storable(std::string_view folder) { return StoredLength(folder) <= LE_DIRINI_MAX_INI_VALUE; }

// Copies text into a fixed field; false (field left empty) when it does not fit.
template <std::size_t N>
bool SetField(char (&field)[N], std::string_view text) {
  field[0] = '\0';
  if (text.size() >= N) return false;
  std::memcpy(field, text.data(), text.size());
  field[text.size()] = '\0';
  return true;
}

std::string PathKey(int n) { return "Path" + std::to_string(n); }

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return text;
}

}  // namespace

void LI_DIRINI_InitSystem(const char* ini_file_name) {
  dirini_global_paths = nullptr;
  dirini_media_root[0] = '\0';
  dirini_ini_path[0] = '\0';

  // The program's folder is the home folder (the executable's folder).
  std::string program_folder = plat::GetFullPathName("CD:\\");
  if (program_folder.empty() || plat::HomeFolder().empty() ||
      !SetField(dirini_ini_path, program_folder + (ini_file_name ? ini_file_name : "")))
    LE_ERROR_Fatal("LI_DIRINI_InitSystem: Unable to get path name of this program's executable file!\r\n");
  // The install medium is the program's own folder; left empty when too long,
  // which makes every "CD:" folder skipped.
  SetField(dirini_media_root, program_folder);

  // The section is read once; the first of a key given twice counts.
  std::unordered_map<std::string, std::string> values;
  for (auto& [key, value] : plat::GetProfileSection(dirini_ini_path, kSection))
    values.emplace(LowerAscii(std::move(key)), std::move(value));
  for (int n = 0; n < LE_DIRINI_MAX_INI_PATHS; ++n) {
    const auto found = values.find(LowerAscii(PathKey(n)));
    if (found == values.end() || found->second.empty()) break;
    const std::string& folder = found->second;
    if (!Storable(folder)) continue;  // an overlong value is dropped, not cut
    if (!LE_DIRINI_AddPath(folder.c_str(), &dirini_global_paths))
      LE_ERROR_Fatal("LI_DIRINI_InitSystem: Problems while loading path strings from the .INI file.\r\n");
  }
  LE_DIRINI_AddPath(program_folder.c_str(), &dirini_global_paths);
}

void LI_DIRINI_RemoveSystem() {
  if (dirini_global_paths && dirini_ini_path[0]) {
    const std::string ini_path = dirini_ini_path;
    // Folders in the program's folder are written as "CD:" folders, so that a
    // copy of the game moved elsewhere searches its own folder, not this one.
    const std::string_view home = dirini_media_root;
    std::vector<std::string> stored;
    ForEachFolder(dirini_global_paths, [&](std::string_view folder) {
      std::string entry(folder);
      if (!home.empty() && folder.size() >= home.size() && plat::EqualNoCaseAscii(folder.substr(0, home.size()), home))
        entry = "CD:\\" + std::string(folder.substr(home.size()));
      if (std::none_of(stored.begin(), stored.end(),
                       [&](const std::string& s) { return plat::EqualNoCaseAscii(s, entry); }))
        stored.push_back(std::move(entry));
      return false;
    });
    std::vector<plat::ProfileWrite> writes;
    for (const std::string& folder : stored)
      writes.push_back({PathKey(static_cast<int>(writes.size())), folder.c_str()});
    writes.push_back({PathKey(static_cast<int>(writes.size())), nullptr});  // no stale key after the last
    plat::WritePrivateProfileKeys(kSection, writes, ini_path);
  }
  LE_DIRINI_FreePathList(&dirini_global_paths);
}

int LE_DIRINI_AddPath(const char* folder, LE_DIRINI_PathListPointer* list) {
  if (!folder || !list || !folder[0]) return 0;
  std::string stored = folder;
  if (!Storable(stored)) return 0;
  if (stored.back() != '\\') stored += '\\';
  if (ForEachFolder(*list, [&](std::string_view f) { return plat::EqualNoCaseAscii(f, stored); })) return 1;

  const std::size_t old_length = *list ? (*list)->total_length : 0;
  const std::size_t new_length = old_length + stored.size() + 1;
  void* block = *list ? LE_MEMORY_Realloc(*list, kHeaderSize + new_length) : LE_MEMORY_Alloc(kHeaderSize + new_length);
  if (!block) return 0;
  auto* record = static_cast<LE_DIRINI_PathListRecord*>(block);
  std::memcpy(record->text + old_length, stored.c_str(), stored.size() + 1);
  record->total_length = static_cast<std::uint32_t>(new_length);
  *list = record;
  return 1;
}

int LE_DIRINI_GetPath(int index, char* out, std::size_t out_size, LE_DIRINI_PathListPointer list) {
  if (index < 0 || !out || out_size == 0 || !list) return 0;
  int i = 0;
  return ForEachFolder(list, [&](std::string_view folder) {
    if (i++ != index) return false;
    const std::size_t n = std::min(folder.size(), out_size - 1);
    std::memcpy(out, folder.data(), n);
    out[n] = '\0';
    return true;
  });
}

void LE_DIRINI_FreePathList(LE_DIRINI_PathListPointer* list) {
  if (!list || !*list) return;
  LE_MEMORY_Free(*list);
  *list = nullptr;
}

int LE_DIRINI_MakePath(const char* folder, const char* name, std::string* out) {
  if (!folder || !name || !out) return 0;
  std::string path;
  std::string_view given = folder;
  if (StartsWithMedia(given)) {
    if (!dirini_media_root[0]) return 0;
    given.remove_prefix(3);
    if (!given.empty() && given.front() == '\\') given.remove_prefix(1);
    path = dirini_media_root;
  }
  path += given;
  if (!path.empty() && path.back() == '\\') path.pop_back();
  if (name[0] != '\\') path += '\\';
  path += name;
  *out = std::move(path);
  return 1;
}

int LE_DIRINI_FileExists(const char* path) { return path && plat::FileExists(path) ? 1 : 0; }

int LE_DIRINI_FindFile(const char* name, std::string* out, LE_DIRINI_PathListPointer list, plat::Trust trust) {
  if (!name || !name[0] || !out) return 0;
  const bool untrusted = trust == plat::Trust::Untrusted;
  const std::string_view whole = name;
  std::size_t cut = whole.rfind('\\');
  if (cut == std::string_view::npos) cut = whole.rfind(':');
  const std::string file_part(cut == std::string_view::npos ? whole : whole.substr(cut + 1));

  std::string typed_part;  // type folder + "\" + file part; empty without an extension
  const std::size_t dot = file_part.rfind('.');
  if (dot != std::string::npos && dot + 1 < file_part.size()) {
    std::string type;
    for (char c : file_part.substr(dot + 1)) type += UpperAscii(c);
    if (type == "CNK" || type == "CKY") type = "SEQ";
    if (type == "TAB" || type == "UAP") type = "TCB";
    typed_part = type + "\\" + file_part;
  }
  // Every part of an untrusted name is judged as a name of its own: the part
  // after a separator may be absolute ("x\/etc/x") where the whole is not.
  auto allowed = [&](const std::string& part) {
    return !part.empty() && (!untrusted || plat::ResolvePath(part, plat::Trust::Untrusted));
  };

  std::string found;
  // base: the folder the candidate must stay inside, links followed (untrusted names only).
  auto exists = [&](const std::string& candidate, std::string_view base) {
    if (!LE_DIRINI_FileExists(candidate.c_str())) return false;
    if (untrusted && !plat::StaysInside(candidate, base)) return false;
    found = candidate;
    return true;
  };
  auto in_folder = [&](std::string_view folder, const std::string& part) {
    std::string candidate;
    std::string base;
    return allowed(part) && LE_DIRINI_MakePath(std::string(folder).c_str(), part.c_str(), &candidate) &&
           LE_DIRINI_MakePath(std::string(folder).c_str(), "", &base) && exists(candidate, base);
  };
  auto at_home = [&](const std::string& part) { return allowed(part) && exists(part, plat::HomeFolder()); };
  const bool has_colon = whole.find(':') != std::string_view::npos;
  auto search = [&](std::string_view folder) {
    return (!has_colon && in_folder(folder, std::string(whole))) || in_folder(folder, file_part) ||
           (!typed_part.empty() && in_folder(folder, typed_part));
  };

  const bool hit = at_home(std::string(whole)) || at_home(file_part) || (!typed_part.empty() && at_home(typed_part)) ||
                   ForEachFolder(list, search) || ForEachFolder(dirini_global_paths, search);
  if (!hit) return 0;
  std::string full = plat::GetFullPathName(found);
  *out = (full.empty() || full.size() > LE_DIRINI_MAX_PATH) ? found : full;
  return 1;
}
