#pragma once
// One file a tool wrote through the tools' write path (tool_file_io.h), with its text before and after.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "paths/rooted_path.h"

namespace quorvex::tools {

// A file a call wrote, with its text before and after, for the mutation ledger (an undo gets the
// very bytes back) and for the turn's record of the round. Not part of the JSON the model reads.
struct FileWrite {
  std::filesystem::path root;  // the bound folder the file lies in
  paths::RootedPath path;      // below the root, as resolved: "/src/a.ts" (a skills or memories path as named)
  bool existed = false;
  std::string before_content;  // the file's bytes before the write ("" when it did not exist)
  std::string after_content;   // the bytes written
  std::uint64_t bytes_written = 0;
  std::vector<std::string> created_folders;  // the missing folders the write made, nearest first
};

}  // namespace quorvex::tools
