#pragma once
// A file no tool of a turn or a job reads, so that its access time moves only when its folder is
// listed (the workspace map reads every source file to count its lines).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace quorvex::testing {

class ListingWitness {
 public:
  explicit ListingWitness(std::filesystem::path file) : file_(std::move(file)) {}

  // Sets the access time back before the change time, so that the next read moves it (relatime).
  void set_back() const {
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    const timespec times[2] = {{info.st_mtim.tv_sec - 7200, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file_.c_str(), times, 0), 0);
  }
  // Whether the file was read since it was last set back.
  bool read_since() const {
    struct stat info {};
    if (::stat(file_.c_str(), &info) != 0) return false;
    return info.st_atim.tv_sec > info.st_mtim.tv_sec - 7200;
  }
  // Whether a read here moves the access time at all (a folder mounted noatime keeps it).
  bool reads_show() const {
    set_back();
    std::ifstream in(file_);
    std::string line;
    std::getline(in, line);
    return read_since();
  }

 private:
  std::filesystem::path file_;
};

}  // namespace quorvex::testing
