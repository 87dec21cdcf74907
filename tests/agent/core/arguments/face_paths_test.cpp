#include "agent/core/arguments/face_paths.h"

#include <gtest/gtest.h>

#include "records/loose_readers.h"

namespace quorvex::tools {
namespace {

using Paths = std::vector<std::string>;

TEST(MergeFacePaths, KeepsTheMostSpecificFormOfEachPath) {
  struct Case {
    Paths candidates;
    Paths expected;
  };
  const Case cases[] = {
      {{"src/ma", "src/main.rs"}, {"src/main.rs"}},
      {{"src/main.rs", "src/ma"}, {"src/main.rs"}},
      {{"main.rs", "src/main.rs"}, {"src/main.rs"}},
      {{"src/main.rs", "main.rs"}, {"src/main.rs"}},
      {{"foo", "foo bar.txt"}, {"foo", "foo bar.txt"}},
      {{"app", "apple.txt"}, {"apple.txt"}},
      {{"a.txt", "  a.txt  ", ""}, {"a.txt"}},
      {{"x", "b", "x.c"}, {"b", "x.c"}},
      {{"src", "srcs"}, {"srcs"}},
      {{"Src/A", "src/a"}, {"Src/A", "src/a"}},
  };
  for (const Case& c : cases) {
    Paths list;
    merge_face_paths(list, c.candidates);
    EXPECT_EQ(list, c.expected) << ::testing::PrintToString(c.candidates);
  }
}

TEST(IsCoveredByPath, PrefixCutAtANameByteOrBareFileName) {
  struct Case {
    std::string_view listed, path;
    bool covered;
  };
  const Case cases[] = {
      {"src", "src/main.rs", true},
      {"src/ma", "src/main.rs", true},
      {"main.rs", "src/main.rs", true},
      {"foo", "foo bar.txt", false},
      {"a", "a", false},
      {"", "a", false},
      {"a", "", false},
      {"src/main.rs", "src", false},
      {"b/main.rs", "a/main.rs", false},
      {"ma", "ma+x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_covered_by_path(c.listed, c.path), c.covered) << c.listed << " " << c.path;
}

TEST(CollectFacePaths, GathersEveryPathMemberInOrder) {
  struct Case {
    const char* arguments;
    Paths expected;
  };
  const Case cases[] = {
      {R"({"edits":[{"path":"a"},{"path":"b"}],"arguments":{"paths":["c"]}})", {"a", "b", "c"}},
      {R"({"path":"a.txt","edits":[{"path":"b.txt"}],"files":["c.txt",{"path":"d.txt"}],"paths":["e.txt"],
          "payloads":[{"path":"f.txt"}],"actions":[{"arguments":{"path":"g.txt"}}]})",
       {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt"}},
      {R"({"path":"editable_block_id_7","paths":["/"," a ","a",3]})", {"a"}},
      {R"({"path":5,"edits":"x","files":{"path":"y"}})", {}},
      {R"(["a"])", {}},
      {R"({"files":[["a"],{"path":"b","content":"x"},5],"arguments":"x","payloads":[["p"],"q",{"paths":["r"]}]})",
       {"b", "r"}},
      {R"({"arguments":{"arguments":{"path":" deep "}},"edits":[{"path":"e"},"s",{"path":["t"]}],"paths":"u"})",
       {"e", "deep"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(collect_face_paths(records::read_loose_record<FacePathSource>(Json::parse(c.arguments))), c.expected)
        << c.arguments;
}

}  // namespace
}  // namespace quorvex::tools
