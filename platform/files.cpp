/*
 * Turns the game's backslash names into native paths and does the file work on them: testing,
 * listing, opening, bounded reading, replacing and deleting. A name is split into components,
 * checked, and then matched against the disk one component at a time from the home folder or the
 * root; the functions that take a name go through that route, apart from the purely textual
 * GetFullPathName. The home folder is shared by all threads under a mutex and worked out from the
 * executable when nobody has set it. The reason for a failed replacement is kept per thread, so it
 * must be asked for on the thread that made the attempt.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/wstr.h"

namespace plat {

namespace {

// Guards both variables below. HomeFolder returns a copy, so no caller reads the string outside
// the lock.
std::mutex home_mutex;
std::string home_folder;  // native, ends in '/'; empty until first asked for
bool home_set = false;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string ToGameForm(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink neither ends the text with a zero nor reports a cut. A result that fills the buffer
    // may be incomplete, so the buffer doubles, 4096 to 8192 and so on, until there is room to
    // spare.
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// A name split into the base it is taken from and its components.
struct SplitName {
  bool from_root = false;  // else from the home folder
  std::vector<std::string_view> components;
  bool trailing_separator = false;
};

// "CD:" (any letter case) with one optional separator after it.
bool StripMediaPrefix(std::string_view& name) {
  if (name.size() < 3 || !EqualNoCaseAscii(name.substr(0, 3), "CD:")) return false;
  name.remove_prefix(3);
  // One separator goes with the prefix. "CD:\data\a.txt" becomes "data\a.txt", taken from the home
  // folder rather than the root.
  if (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
  return true;
}

bool HasDriveLetter(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// Empty components and "." are dropped; ".." is kept for the caller to judge.
std::optional<SplitName> Split(std::string_view name) {
  // Native calls stop at a zero byte, so a name holding one would be checked in full but opened as
  // something shorter.
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  SplitName split;
  if (!StripMediaPrefix(name)) {
    if (HasDriveLetter(name)) return std::nullopt;
    // Reached only without the media prefix, so a name starting with "CD:" never counts as
    // absolute.
    split.from_root = !name.empty() && IsSeparator(name.front());
  }
  split.trailing_separator = !name.empty() && IsSeparator(name.back());
  std::size_t start = 0;
  // The bound includes the size itself, so an empty name makes one harmless pass. "a\\.\b\" yields
  // just "a" and "b", since the empty parts and the dot are dropped.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::string_view part = name.substr(start, end - start);
    if (!part.empty() && part != ".") split.components.push_back(part);
    start = end + 1;
  }
  return split;
}

bool EntryExists(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a link whose target is missing still counts as an existing
  // entry.
  return lstat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals part regardless of letter case; the
// first in byte order when several do.
std::optional<std::string> FindNoCase(const std::string& folder, std::string_view part) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = readdir(dir)) {
    std::string_view entry_name(entry->d_name);
    // The name is copied because the next readdir may overwrite the entry. Choosing the lowest in
    // byte order makes the result independent of directory order: "Save" wins over "save".
    if (EqualNoCaseAscii(entry_name, part) && (!best || entry_name < *best)) best = std::string(entry_name);
  }
  closedir(dir);
  return best;
}

}  // namespace

std::string GetModuleFileName() { return ToGameForm(ExecutablePath()); }

void SetHomeFolder(const std::string& native_folder) {
  std::lock_guard lock(home_mutex);
  // An empty folder undoes an earlier setting, and the next HomeFolder call works it out from the
  // executable again.
  if (native_folder.empty()) {
    home_set = false;
    home_folder.clear();
    return;
  }
  std::error_code error;
  // Made absolute now, so a later change of the working directory does not move the home folder.
  // If that fails, the folder is kept as given.
  std::filesystem::path absolute = std::filesystem::absolute(native_folder, error);
  home_folder = WithTrailingSlash(error ? native_folder : absolute.string());
  home_set = true;
}

std::string HomeFolder() {
  std::lock_guard lock(home_mutex);
  if (!home_set) {
    std::string exe = ExecutablePath();
    std::size_t slash = exe.rfind('/');
    // Cuts after the last slash and keeps it: "/opt/game/app" gives "/opt/game/".
    home_folder = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    // A failed lookup is not remembered, so the next call tries again.
    home_set = !home_folder.empty();
  }
  return home_folder;
}

// Builds the path left to right. With home "/opt/game/" and a folder "data" on disk,
// "Data\Maps\a.dat" first becomes "/opt/game/data"; if "Maps" does not exist, the rest is added as
// spelled, giving "/opt/game/data/Maps/a.dat". A missing file thus still gets a path, which
// creating one needs.
std::optional<std::string> ResolvePath(std::string_view name, Trust trust) {
  std::optional<SplitName> split = Split(name);
  if (!split) return std::nullopt;
  if (trust == Trust::Untrusted) {
    if (split->from_root) return std::nullopt;
    for (std::string_view part : split->components)
      if (part == "..") return std::nullopt;
  }
  std::string path = split->from_root ? std::string("/") : HomeFolder();
  bool matching = true;  // false once a component does not exist
  for (std::size_t i = 0; i < split->components.size(); ++i) {
    std::string_view part = split->components[i];
    // The base already ends in a slash, so only later components need one before them.
    if (i > 0) path += '/';
    // The exact spelling is tried first, which saves reading the folder and settles names that
    // differ only by case. ".." is appended as it stands and left to the system.
    if (matching && part != "..") {
      std::string exact = path + std::string(part);
      if (EntryExists(exact)) {
        path = std::move(exact);
        continue;
      }
      if (std::optional<std::string> found = FindNoCase(path, part)) {
        path += *found;
        continue;
      }
      matching = false;
    }
    path += part;
  }
  return path;
}

bool FileExists(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  struct stat st;
  return path && stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool StaysInside(std::string_view name, std::string_view folder) {
  std::optional<std::string> path = ResolvePath(name);
  std::optional<std::string> base = ResolvePath(folder);
  if (!path || !base) return false;
  std::error_code error;
  // canonical follows every link and needs the path to exist, so a missing file or folder gives
  // false.
  const std::filesystem::path real = std::filesystem::canonical(*path, error);
  if (error) return false;
  const std::filesystem::path real_base = std::filesystem::canonical(*base, error);
  if (error) return false;
  // The closing slash keeps "/a/save2/x" from passing as inside "/a/save". It also means the
  // folder does not count as inside itself.
  const std::string inside = WithTrailingSlash(real_base.string());
  return real.string().compare(0, inside.size(), inside) == 0;
}

bool DirectoryExists(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  struct stat st;
  return path && stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> ListFolder(std::string_view folder, std::string_view suffix, std::size_t max_names) {
  std::vector<std::string> names;
  const std::optional<std::string> path = ResolvePath(folder);
  if (!path) return names;
  std::error_code error;
  // Errors go into the code instead of being thrown. One in the middle of the listing ends the
  // loop, and the names found so far are returned.
  for (std::filesystem::directory_iterator it(*path, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The length test comes first, because the subtraction would wrap for a name shorter than the
    // suffix.
    if (name.size() < suffix.size() ||
        !EqualNoCaseAscii(std::string_view(name).substr(name.size() - suffix.size()), suffix))
      continue;
    std::error_code type_error;
    if (it->status(type_error).type() != std::filesystem::file_type::regular) continue;
    names.push_back(name);
  }
  // Sorting precedes the cut, since the directory's own order is arbitrary and would decide which
  // names survive.
  std::sort(names.begin(), names.end());
  if (names.size() > max_names) names.resize(max_names);
  return names;
}

std::string GetFullPathName(std::string_view name) {
  std::optional<SplitName> split = Split(name);
  if (!split) return {};
  std::vector<std::string_view> folded;
  // Declared outside the branch because the folded parts are views into it and are used until the
  // end.
  std::string home;
  if (!split->from_root) {
    home = HomeFolder();
    std::optional<SplitName> home_split = Split(home);
    if (home_split)
      for (std::string_view part : home_split->components) folded.push_back(part);
  }
  for (std::string_view part : split->components) {
    if (part == "..") {
      // A ".." with nothing left to remove stays at the root. From home "/opt/game/", "..\x\y.txt"
      // folds to "\opt\x\y.txt".
      if (!folded.empty()) folded.pop_back();
    } else {
      folded.push_back(part);
    }
  }
  std::string out;
  for (std::string_view part : folded) {
    out += '\\';
    out += part;
  }
  // Keeps a closing separator the caller wrote, and gives one to the root and to names without
  // components, so an empty name returns the home folder with its separator.
  if (out.empty() || split->trailing_separator || split->components.empty()) out += '\\';
  return out;
}

std::FILE* OpenFile(std::string_view name, const char* mode, Trust trust) {
  std::optional<std::string> path = ResolvePath(name, trust);
  return path ? OpenNativeFile(*path, mode) : nullptr;
}

BoundedRead ReadNativeFileBounded(const std::string& native_path, std::size_t max_bytes) {
  BoundedRead out;
  std::FILE* f = OpenNativeFile(native_path, "rb");
  if (!f) return out;
  struct stat st;
  // If this fails the size stays 0 and the file is read anyway; the limit in the loop still holds.
  if (fstat(fileno(f), &st) == 0) out.size = static_cast<std::uint64_t>(st.st_size);
  if (out.size > max_bytes) {
    std::fclose(f);
    out.status = BoundedRead::TooLarge;
    return out;
  }
  char buffer[8192];
  std::size_t n;
  // A file that grows while it is read is bounded all the same.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && out.bytes.size() <= max_bytes)
    out.bytes.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  // The loop can overshoot the limit by up to one buffer, so the excess is detected here and the
  // bytes dropped. The size then tells how much was read, not how long the file is.
  if (out.bytes.size() > max_bytes) {
    out.size = out.bytes.size();
    out.bytes.clear();
    out.status = BoundedRead::TooLarge;
  } else {
    out.status = failed ? BoundedRead::Failed : BoundedRead::Read;
  }
  return out;
}

BoundedRead ReadFileBounded(std::string_view name, std::size_t max_bytes, Trust trust) {
  std::optional<std::string> path = ResolvePath(name, trust);
  return path ? ReadNativeFileBounded(*path, max_bytes) : BoundedRead{};
}

std::FILE* OpenNativeFile(const std::string& native_path, const char* mode) {
  if (!mode || !mode[0]) return nullptr;
  const std::string_view m = mode;
  const bool both = m.find('+') != std::string_view::npos;
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (m[0]) {
    case 'r':
      flags |= both ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags |= (both ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags |= (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      return nullptr;
  }
  // Without waiting: a FIFO or a device in a file's place is refused, never waited on.
  const int fd = open(native_path.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  // The type is tested on the open descriptor, so it is the very file that will be used. Setting
  // the flags to the append bit alone turns non-blocking mode off again and keeps appending for
  // mode "a".
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* f = fdopen(fd, mode);
  // After a successful fdopen the stream owns the descriptor and fclose closes it; only on failure
  // must it be closed by hand.
  if (!f) close(fd);
  return f;
}

bool CreateFolder(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  // Makes the last folder only, so its parents must exist. An existing folder that differs only by
  // case is found by the resolver and also gives false.
  return path && mkdir(path->c_str(), 0777) == 0;
}

// Why the last replacement of this thread failed (0: it did not).
thread_local int last_replace_errno = 0;

bool ReplaceFileContents(const std::string& native_path, const void* data, std::size_t size, ReplaceStepHook step,
                         void* user) {
  constexpr std::size_t kStepBytes = 512;
  auto at_step = [&] {
    if (step) step(user);
  };
  last_replace_errno = 0;
  // The temporary file lies in the same folder because a rename replaces a file in one step only
  // within one file system. mkstemp fills in the six X characters in place.
  std::string temp = native_path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    last_replace_errno = errno;
    return false;
  }
  struct stat st;
  // mkstemp creates the file for its owner alone, so the mode is set explicitly: that of the file
  // being replaced, or 0644 for a new one.
  fchmod(fd, stat(native_path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  at_step();
  const auto* bytes = static_cast<const char*>(data);
  bool ok = size == 0 || bytes;
  std::size_t done = 0;
  // Writes at most 512 bytes at a time and continues from done after a short write. For 1300 bytes
  // written without short writes that is 512, 512 and 276; the hook then runs six times, counting
  // the calls after creation, closing and the folder flush.
  while (ok && done < size) {
    const std::size_t want = size - done < kStepBytes ? size - done : kStepBytes;
    ssize_t n = write(fd, bytes + done, want);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      at_step();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      ok = false;
      last_replace_errno = n < 0 ? errno : ENOSPC;  // a write of nothing: no room
    }
  }
  auto step_ok = [&](bool done) {
    // Keeps the first error, so a later failure in closing does not hide the cause.
    if (!done && last_replace_errno == 0) last_replace_errno = errno;
    return done;
  };
  // The data must be on disk before the rename, or a crash could leave the name pointing at a file
  // whose contents never arrived.
  ok = ok && step_ok(fsync(fd) == 0);
  // close stands on the left so that it runs even after a failure and the descriptor does not
  // leak.
  ok = step_ok(close(fd) == 0) && ok;
  if (ok) at_step();
  ok = ok && step_ok(std::rename(temp.c_str(), native_path.c_str()) == 0);
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const std::size_t slash = native_path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : native_path.substr(0, slash + 1);
  // The result of this flush is not reported: the new contents are already in place, and false
  // would mean the old file was kept.
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  at_step();
  return true;
}

bool ReplaceFile(std::string_view name, const void* data, std::size_t size, Trust trust, ReplaceStepHook step,
                 void* user) {
  std::optional<std::string> path = ResolvePath(name, trust);
  if (!path) {
    // A refused name never reaches the disk, so an error is set here; LastReplaceFailure reports
    // it as Other.
    last_replace_errno = EINVAL;
    return false;
  }
  return ReplaceFileContents(*path, data, size, step, user);
}

WriteFailure LastReplaceFailure() {
  switch (last_replace_errno) {
    case 0:
      return WriteFailure::None;
    case ENOSPC:
    case EDQUOT:
      return WriteFailure::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return WriteFailure::NotWritable;
    default:
      return WriteFailure::Other;
  }
}

std::string LastReplaceFailureText() { return last_replace_errno ? std::strerror(last_replace_errno) : ""; }

bool DeleteFile(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  struct stat st;
  // lstat examines the entry itself, so a link is removed rather than its target, even when it
  // points to a folder or to nothing.
  if (!path || lstat(path->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(path->c_str()) == 0;
}

}  // namespace plat
