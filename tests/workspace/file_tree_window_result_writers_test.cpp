// The compact forms of the file results the window reads: keys in record order, absent values
// written as null or left out as each record says.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "workspace/file_mutations.h"
#include "workspace/file_tree.h"
#include "workspace/ranked_files.h"

namespace quorvex::workspace {
namespace {

TEST(WindowResultWriters, FileResultsKeepTheirKeyOrderAndPresence) {
  FileTreeNode file{"a.ts", "file", "/a.ts", "unmodified", {}, {}, {}, {}, {}, {}, {}};
  FileTreeNode empty_folder{
      "src", "directory", "/src", "unmodified", {}, {}, {}, 0, {}, {}, std::vector<FileTreeNode>{}};
  FileReadResult missing{"/gone.ts", {}, "No such file"};
  const struct {
    OrderedJson value;
    const char* text;
  } cases[] = {
      {OrderedJson(WriteFileResult{{3, 1}, "old", true, 12, {}}),
       R"({"diffStats":{"added":3,"removed":1},"beforeContent":"old","existed":true,"bytesWritten":12})"},
      {OrderedJson(file),
       R"({"name":"a.ts","kind":"file","path":"/a.ts","status":"unmodified","lastModifiedBy":null,)"
       R"("lastModifiedAt":null,"lineCount":null,"fileCount":null,"size":null,"mtimeMs":null,"children":null})"},
      {OrderedJson(empty_folder),
       R"({"name":"src","kind":"directory","path":"/src","status":"unmodified","lastModifiedBy":null,)"
       R"("lastModifiedAt":null,"lineCount":null,"fileCount":0,"size":null,"mtimeMs":null,"children":[]})"},
      {OrderedJson(LargestFileEntry{"/big.ts", 900, {}}), R"({"path":"/big.ts","size":900})"},
      {OrderedJson(LargestFileEntry{"/big.ts", 900, 40}), R"({"path":"/big.ts","size":900,"lineCount":40})"},
      {OrderedJson(FileTreeResult{{}, {}, 0}), R"({"tree":[],"largestFiles":[],"rootFileCount":0})"},
      {OrderedJson(missing), R"({"path":"/gone.ts","content":null,"error":"No such file"})"},
      {ranked_files_json(RankedFiles{
           {{std::nullopt, "/a.ts", std::numeric_limits<double>::quiet_NaN()}, {7, "/b.ts", 1.5}}, {}, 2}),
       R"({"core":[{"path":"/a.ts","lineCount":null,"score":null},{"path":"/b.ts","lineCount":7,"score":1.5}],)"
       R"("styles":[],"peripheryCount":2})"},
  };
  for (const auto& each : cases) EXPECT_EQ(each.value.dump(), each.text);
}

}  // namespace
}  // namespace quorvex::workspace
