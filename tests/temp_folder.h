// A unique temporary folder for one test, removed with everything in it.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "estatory-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
    Live()[path_] = getpid();
  }
  ~TempFolder() {
    Live().erase(path_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Native, ends in '/'.
  const std::string& path() const { return path_; }
  // The same folder in game form: '\' separators, ends in '\'.
  std::string game_path() const {
    std::string s = path_;
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }

  // Writes a file below the folder (native relative name), making its folders.
  void Write(const std::string& relative, std::string_view contents) const {
    std::filesystem::path p = path_ + relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(path_ + relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(path_ + relative); }

 private:
  // The folders alive in this process, with the process that made each. A
  // test that ends the process (a death test's child calling exit) skips the
  // destructors; what it made is removed at exit all the same, while a forked
  // child leaves its parent's folders alone.
  static std::map<std::string, pid_t>& Live() {
    static std::map<std::string, pid_t> live;
    static const bool cleaned_at_exit = [] {
      return std::atexit([] {
               std::error_code ignored;
               for (const auto& [path, owner] : Live())
                 if (owner == getpid()) std::filesystem::remove_all(path, ignored);
             }) == 0;
    }();
    (void)cleaned_at_exit;
    return live;
  }

  std::string path_;
};
