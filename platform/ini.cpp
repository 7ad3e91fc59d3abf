/*
 * Looks up and edits settings kept as [section] headers and key=value lines. The text functions
 * split a text into lines and work on that alone; the file functions resolve the path, take
 * ini_mutex and pass them the text. Reads come from a cache that is checked against the file's
 * identity on each call. Writes edit a copy of the text, replace the whole file and then put the
 * new text in the cache. The cache is shared by reads and writes, so it must be touched only with
 * ini_mutex held.
 */
#include "platform/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/wstr.h"
#include "platform/log.h"

namespace plat {

namespace {

// Serialises read-modify-write of profile files within the process.
std::mutex ini_mutex;

// The line feed is left out on purpose of the checks in IniEdit: a name ending in one is not
// trimmed clean but refused by HasLineBreak.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Other covers blank lines, comments, lines without an equals sign and headers without a closing
// bracket. Edits carry them along unchanged unless their section is deleted.
enum class LineKind { Other, Section, Key };

// One line of the file: [begin, end) without its line break, which runs to next.
struct Line {
  // In "a=1\r\nb=2" the first line has begin 0, end 3 and next 5, the second 5, 8 and 8.
  std::size_t begin = 0, end = 0, next = 0;
  LineKind kind = LineKind::Other;
  // Both views point into the text given to SplitLines, which must outlive the lines.
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
};

// The ranges from begin to next cover the text without gaps, so joining them gives it back byte
// for byte; rebuild in IniEdit relies on this. An empty text has no lines, and a final line break
// adds no empty one.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    Line line;
    line.begin = pos;
    std::size_t lf = text.find('\n', pos);
    line.next = lf == std::string_view::npos ? text.size() : lf + 1;
    line.end = lf == std::string_view::npos ? text.size() : lf;
    if (line.end > line.begin && text[line.end - 1] == '\r') --line.end;
    pos = line.next;

    std::string_view content = Trim(text.substr(line.begin, line.end - line.begin));
    if (!content.empty() && content.front() == '[') {
      // The last bracket closes the name, so "[a]b] x" names the section "a]b" and the rest is
      // ignored.
      std::size_t close = content.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        line.kind = LineKind::Section;
        line.name = Trim(content.substr(1, close - 1));
      }
    } else if (!content.empty() && content.front() != ';') {
      // The first equals sign divides the line: "path=a=b" has the value "a=b". A semicolon starts
      // a comment only at the front of a line, so one inside a value is kept.
      std::size_t equals = content.find('=');
      if (equals != std::string_view::npos) {
        line.kind = LineKind::Key;
        line.name = Trim(content.substr(0, equals));
        line.value = Trim(content.substr(equals + 1));
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// The lines [first, last) of each section named name; first is the header.
struct SectionSpan {
  std::size_t first, last;
};

// A section may occur several times; its spans come in file order, and names match without regard
// to ASCII case.
std::vector<SectionSpan> FindSections(const std::vector<Line>& lines, std::string_view name) {
  std::vector<SectionSpan> spans;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != LineKind::Section || !EqualNoCaseAscii(lines[i].name, name)) continue;
    std::size_t j = i + 1;
    while (j < lines.size() && lines[j].kind != LineKind::Section) ++j;
    spans.push_back({i, j});
  }
  return spans;
}

// The first line break decides for the text, so that added lines match it; a text without one gets
// "\r\n".
std::string_view LineBreakOf(std::string_view text) {
  std::size_t lf = text.find('\n');
  if (lf != std::string_view::npos && (lf == 0 || text[lf - 1] != '\r')) return "\n";
  return "\r\n";
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A value without one pair of enclosing quotes.
std::string Unquoted(std::string_view value) {
  // Both ends must be the same quote, and a lone quote character is too short to be a pair and
  // stays.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// A settings file larger than this is no settings file of the game's.
constexpr std::size_t kMaxSettingsBytes = 1u << 20;

// A file as it was read: which file it was (device, inode, size, change
// time), and its text. Our own writes put their text here.
struct CachedFile {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t changed_ns = 0;
  // Set with an empty text, so that an unchanged oversized file is neither read nor reported
  // again.
  bool too_large = false;
  std::int64_t read_ns = 0;  // the clock when it was read
  std::string text;
};

// A file changed this little before it was read may change again within its
// time stamp's granularity without showing it: it is read again until then.
constexpr std::int64_t kRacyNs = 1000000000;

// The wall clock, because it is compared with file time stamps.
std::int64_t Now() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
std::map<std::string, CachedFile> cached_files;  // by native path, under ini_mutex

std::int64_t ChangeTime(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Device and inode also catch a file that was replaced by another of the same size and time.
bool SameFile(const CachedFile& c, const struct stat& st) {
  return c.device == st.st_dev && c.inode == st.st_ino && c.size == st.st_size && c.changed_ns == ChangeTime(st);
}

void RecordIdentity(CachedFile* c, const struct stat& st) {
  c->read_ns = Now();
  c->device = st.st_dev;
  c->inode = st.st_ino;
  c->size = st.st_size;
  c->changed_ns = ChangeTime(st);
}

// The file's text, read again only when the file changed; empty when it is
// missing, no regular file or too large (*too_large set, said once a change).
const std::string& ReadSettingsFile(const std::string& path, bool* too_large = nullptr) {
  // A static empty string, so that the returned reference stays valid when there is no cache
  // entry.
  static const std::string kNone;
  if (too_large) *too_large = false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    cached_files.erase(path);
    return kNone;
  }
  auto found = cached_files.find(path);
  const bool same = found != cached_files.end() && SameFile(found->second, st);
  // A file changed at 10.0 s and read at 10.4 s is read again on the next call; once read at 11.2
  // s, it is kept until its identity differs.
  if (!same || (!found->second.too_large && found->second.read_ns - found->second.changed_ns < kRacyNs)) {
    CachedFile file;
    const BoundedRead read = ReadNativeFileBounded(path, kMaxSettingsBytes);
    if (read.status == BoundedRead::TooLarge) {
      file.too_large = true;
      if (!same || !found->second.too_large)
        LOG_Error(
            "the settings file \"%s\" holds %llu bytes, more than the %zu a settings file may hold: it is not "
            "read, and the game goes on with its default settings without saving them there.",
            path.c_str(), static_cast<unsigned long long>(read.size), kMaxSettingsBytes);
    } else if (read.status != BoundedRead::Read) {
      cached_files.erase(path);  // unreadable now; tried again next time
      return kNone;
    }
    file.text = read.bytes;
    // The identity comes from before the read: if the file changes in between, the next stat
    // differs and the file is read again.
    RecordIdentity(&file, st);
    found = cached_files.insert_or_assign(path, std::move(file)).first;
  }
  if (too_large) *too_large = found->second.too_large;
  return found->second.text;
}

// After our own write: the file holds the text.
void RememberWritten(const std::string& path, std::string text) {
  // A fresh stat is needed, as the write changed the file's identity. Without it the next call
  // would take our own write for a foreign change.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    cached_files.erase(path);
    return;
  }
  CachedFile file;
  file.text = std::move(text);
  RecordIdentity(&file, st);
  cached_files.insert_or_assign(path, std::move(file));
}

// An unresolved path, a missing file and a missing key all give nullopt. The result is a string of
// its own, so it stays valid after the lock is released.
std::optional<std::string> LookupInFile(const std::string& file, std::string_view section, std::string_view key) {
  std::optional<std::string> path = ResolvePath(file);
  if (!path) return std::nullopt;
  std::lock_guard lock(ini_mutex);
  return IniLookup(ReadSettingsFile(*path), section, key);
}

// A folder the game may not write to (read-only, say) is no reason to stop;
// the player is told once per file that the settings are not kept.
void WarnNotSaved(const std::string& path) {
  // Guarded by ini_mutex, which EditFile holds when it calls this.
  static std::set<std::string> warned;
  if (warned.insert(path).second)
    LOG_Warning("cannot save settings to \"%s\" (is its folder read-only?); going on without saving them.",
                path.c_str());
}

// Reads the file, edits its text and replaces it when the text changed.
template <typename Edit>
bool EditFile(const std::string& file, Edit edit) {
  // The edit gets the old text and returns the new one, or nullopt to refuse, which leaves the
  // file alone and returns false. The lock is held from reading to replacing, so that two edits in
  // this process cannot lose each other's changes.
  std::optional<std::string> path = ResolvePath(file);
  if (!path) return false;
  std::lock_guard lock(ini_mutex);
  bool too_large = false;
  const std::string old_text = ReadSettingsFile(*path, &too_large);
  if (too_large) return false;  // kept as it is: said when it was read
  std::optional<std::string> new_text = edit(old_text);
  if (!new_text) return false;
  struct stat st;
  const bool exists = stat(path->c_str(), &st) == 0;
  // Deleting a key from a missing file succeeds without creating an empty file. If a file vanished
  // after it was read, its unchanged text is written back.
  if (*new_text == old_text && (exists || new_text->empty())) return true;  // nothing to change
  if (ReplaceFileContents(*path, new_text->data(), new_text->size())) {
    RememberWritten(*path, std::move(*new_text));
    return true;
  }
  WarnNotSaved(*path);
  return false;
}

}  // namespace

// The first match in file order wins, and a later section of the same name is searched when an
// earlier one lacks the key. A key with nothing after its equals sign gives an empty string, not
// nullopt.
std::optional<std::string> IniLookup(std::string_view text, std::string_view section, std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  std::vector<Line> lines = SplitLines(text);
  for (const SectionSpan& span : FindSections(lines, section)) {
    for (std::size_t i = span.first + 1; i < span.last; ++i) {
      if (lines[i].kind != LineKind::Key || !EqualNoCaseAscii(lines[i].name, key)) continue;
      return Unquoted(lines[i].value);
    }
  }
  return std::nullopt;
}

// Keys come in file order with duplicates kept, also across repeated sections; a missing section
// gives an empty list.
std::vector<std::pair<std::string, std::string>> IniSectionKeys(std::string_view text, std::string_view section) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::vector<Line> lines = SplitLines(text);
  for (const SectionSpan& span : FindSections(lines, Trim(section)))
    for (std::size_t i = span.first + 1; i < span.last; ++i)
      if (lines[i].kind == LineKind::Key) keys.emplace_back(std::string(lines[i].name), Unquoted(lines[i].value));
  return keys;
}

// A null key deletes the section, a null value deletes the key, and otherwise the value is set.
// Nullopt means the arguments were refused; an edit that finds nothing to delete returns the text
// unchanged.
std::optional<std::string> IniEdit(std::string_view text, const char* section, const char* key, const char* value) {
  if (!section) return std::nullopt;
  std::string_view section_name = Trim(section);
  if (section_name.empty() || HasLineBreak(section_name)) return std::nullopt;
  std::string_view key_name;
  if (key) {
    key_name = Trim(key);
    // Such names would not read back as written: "a=b" would become the key "a", a leading
    // semicolon a comment and a leading bracket a header.
    if (HasLineBreak(key_name) || key_name.find('=') != std::string_view::npos ||
        (!key_name.empty() && (key_name.front() == ';' || key_name.front() == '[')))
      return std::nullopt;
  }
  if (value && HasLineBreak(value)) return std::nullopt;

  std::vector<Line> lines = SplitLines(text);
  std::vector<SectionSpan> sections = FindSections(lines, section_name);
  std::vector<bool> drop(lines.size(), false);

  // Joins the lines not dropped and puts the insertion after the given line. An index of
  // lines.size() appends it at the end, also for an empty text; lines.size() + 1 matches nowhere,
  // so the deletions insert nothing.
  auto rebuild = [&](std::size_t insert_after, const std::string& inserted) {
    std::string out;
    out.reserve(text.size() + inserted.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!drop[i]) out.append(text.substr(lines[i].begin, lines[i].next - lines[i].begin));
      if (i == insert_after) out += inserted;
    }
    if (insert_after == lines.size()) out += inserted;
    return out;
  };

  if (!key) {  // delete the section
    // Every section of this name goes, with the comments and blank lines up to the next header.
    for (const SectionSpan& span : sections)
      for (std::size_t i = span.first; i < span.last; ++i) drop[i] = true;
    return rebuild(lines.size() + 1, {});
  }
  if (!value) {  // delete the key
    // Removes duplicates too, since a lookup would otherwise find the next one.
    for (const SectionSpan& span : sections)
      for (std::size_t i = span.first + 1; i < span.last; ++i)
        if (lines[i].kind == LineKind::Key && EqualNoCaseAscii(lines[i].name, key_name)) drop[i] = true;
    return rebuild(lines.size() + 1, {});
  }

  const std::string_view line_break = LineBreakOf(text);
  if (!sections.empty()) {
    // Setting works on the first section of the name only. That is enough, as IniLookup looks
    // there first.
    const SectionSpan& span = sections.front();
    for (std::size_t i = span.first + 1; i < span.last; ++i) {
      if (lines[i].kind != LineKind::Key || !EqualNoCaseAscii(lines[i].name, key_name)) continue;
      // Same key spelling and line break; new value.
      std::string out(text.substr(0, lines[i].begin));
      // Blanks around the name and value are not kept: " Volume = 5" set to 7 becomes "Volume=7".
      out.append(lines[i].name).append("=").append(value);
      out.append(text.substr(lines[i].end));
      return out;
    }
    // A new key goes after the section's last non-blank line.
    std::size_t after = span.first;
    // Blank lines before the next header thus stay below the new key: adding y=2 to
    // "[A]\nx=1\n\n[B]" gives "[A]\nx=1\ny=2\n\n[B]". In an empty section the key follows the
    // header.
    for (std::size_t i = span.first + 1; i < span.last; ++i)
      if (!Trim(text.substr(lines[i].begin, lines[i].end - lines[i].begin)).empty()) after = i;
    std::string inserted;
    if (text[lines[after].next - 1] != '\n') inserted.append(line_break);  // last line had no break
    inserted.append(key_name).append("=").append(value).append(line_break);
    return rebuild(after, inserted);
  }
  std::string inserted;
  if (!text.empty() && text.back() != '\n') inserted.append(line_break);
  inserted.append("[").append(section_name).append("]").append(line_break);
  inserted.append(key_name).append("=").append(value).append(line_break);
  return rebuild(lines.size(), inserted);
}

// Returns the number of bytes copied without the terminator. A longer value is cut to fit: "hello"
// with size 4 gives "hel" and 3. The default serves for a missing key, not for an empty value.
std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* default_value, char* out,
                                      std::uint32_t size, const std::string& file) {
  if (!out || size == 0) return 0;
  std::optional<std::string> value;
  if (section && key) value = LookupInFile(file, section, key);
  std::string_view text = value ? std::string_view(*value) : std::string_view(default_value ? default_value : "");
  std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<std::uint32_t>(n);
}

std::string GetProfileString(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& default_value) {
  return LookupInFile(file, section, key).value_or(default_value);
}

std::vector<std::pair<std::string, std::string>> GetProfileSection(const std::string& file,
                                                                   const std::string& section) {
  std::optional<std::string> path = ResolvePath(file);
  if (!path) return {};
  std::lock_guard lock(ini_mutex);
  return IniSectionKeys(ReadSettingsFile(*path), section);
}

std::string GetProfileText(const std::string& file) {
  std::optional<std::string> path = ResolvePath(file);
  if (!path) return {};
  std::lock_guard lock(ini_mutex);
  // The copy is made before the lock is released, while the cache entry cannot change.
  return ReadSettingsFile(*path);
}

std::uint32_t GetPrivateProfileInt(const char* section, const char* key, std::uint32_t default_value,
                                   const std::string& file) {
  if (!section || !key) return default_value;
  std::optional<std::string> value = LookupInFile(file, section, key);
  if (!value) return default_value;
  std::string_view s = *value;
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Without a digit after the optional sign the default is returned; after one, reading stops at
  // the first other character, so "12abc" gives 12.
  if (s.empty() || s.front() < '0' || s.front() > '9') return default_value;
  std::uint32_t number = 0;  // a number too large wraps modulo 2^32
  for (char c : s) {
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  // A negative number wraps as well: "-5" gives 4294967291.
  return negative ? 0u - number : number;
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& file) {
  return EditFile(file, [&](const std::string& text) { return IniEdit(text, section, key, value); });
}

// Applies the writes in order to the text in memory and replaces the file at most once. One
// refused write discards them all, and of two for the same key the later counts.
bool WritePrivateProfileKeys(const char* section, const std::vector<ProfileWrite>& writes, const std::string& file) {
  return EditFile(file, [&](const std::string& text) {
    std::optional<std::string> out = text;
    for (const ProfileWrite& write : writes)
      if (!(out = IniEdit(*out, section, write.key.c_str(), write.value))) break;
    return out;
  });
}

}  // namespace plat
