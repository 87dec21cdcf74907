#include "agent/tools/shared/lists/json_list_readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;

TEST(JsonListReaders, TextAndScalarLists) {
  const Json mixed = Json::array({"  a  ", "", "   ", 5, nullptr, "b"});
  EXPECT_EQ(read_trimmed_string_list(mixed), (Texts{"a", "b"}));
  EXPECT_EQ(read_scalar_text_list(mixed), (Texts{"a", "5", "b"}));
  EXPECT_EQ(read_scalar_text_list(Json::array({true, false, 1.5, 0, Json::array({"x"}), Json::object()})),
            (Texts{"true", "false", "1.5", "0"}));
  EXPECT_EQ(read_trimmed_string_list(Json::array({"a", "a"})), (Texts{"a", "a"}));
}

TEST(JsonListReaders, PathLists) {
  EXPECT_EQ(read_normalized_path_list(Json::array({" \\src\\a.ts ", "/", "  ", 3, "b"})),
            (Texts{"/src/a.ts", "/b"}));
  EXPECT_EQ(read_change_paths(
                Json::array({{{"path", "\\x\\y"}}, {{"path", "//"}}, {{"path", 1}}, "z", {{"path", "z"}}})),
            (Texts{"/x/y", "/z"}));
}

TEST(JsonListReaders, JobQuestionsAndChangeMessages) {
  const Json jobs = Json::array({{{"question", ""}, {"query", "q"}},
                                 {{"query", "q2"}},
                                 {{"question", 3}, {"query", "q3"}},
                                 {{"question", "  spaced "}},
                                 "loose"});
  EXPECT_EQ(read_job_questions(jobs), (Texts{"", "q2", "  spaced "}));
  EXPECT_EQ(
      read_change_messages(Json::array({{{"message", "  done "}}, {{"message", "   "}}, {{"message", 7}}})),
      (Texts{"  done "}));
}

TEST(JsonListReaders, RecordsThatDoNotReadAreLeftOut) {
  const Json servers =
      Json::array({{{"id", "   "}, {"command", "x"}},
                   {{"id", "ok"}, {"transport", 5}},
                   {{"id", "files"}, {"name", "Files"}, {"transport", "stdio"}, {"command", "fs"}},
                   "not a server"});
  const auto read = read_mcp_server_list(servers);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].id, "files");
  EXPECT_EQ(read[0].name, "Files");

  const auto toolchains = read_toolchain_entries(
      Json::array({{{"language", "node"}, {"declared", ">=18"}}, {{"language", " "}}, 1}));
  ASSERT_EQ(toolchains.size(), 1u);
  EXPECT_EQ(toolchains[0].language, "node");

  const auto checks = read_file_check_entries(
      Json::array({{{"path", "a.py"}, {"status", "passed"}, {"kind", "python_compile"}}, {{"path", "  "}}}));
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].path, "a.py");
  EXPECT_TRUE(checks[0].passed);
}

TEST(JsonListReaders, ResultBlocksAreFlattenedInOrder) {
  const Json results =
      Json::array({{{"blocks", Json::array({1, {{"k", "v"}}})}, {"contextBlocks", Json::array({"c"})}},
                   {{"blocks", Json::array({"text"})}},
                   Json::object(),
                   {{"blocks", Json::array({nullptr})}},
                   {{"blocks", "not an array"}},
                   7});
  EXPECT_EQ(collect_result_blocks(results), (std::vector<Json>{1, Json{{"k", "v"}}, "text", nullptr}));
  EXPECT_EQ(collect_result_context_blocks(results), (std::vector<Json>{"c"}));
}

TEST(JsonListReaders, NoSourceGivesNothing) {
  for (const Json& source : {Json(), Json::object(), Json("[\"a\"]")}) {
    EXPECT_TRUE(read_trimmed_string_list(source).empty());
    EXPECT_TRUE(read_scalar_text_list(source).empty());
    EXPECT_TRUE(read_normalized_path_list(source).empty());
    EXPECT_TRUE(read_change_paths(source).empty());
    EXPECT_TRUE(read_toolchain_entries(source).empty());
    EXPECT_TRUE(read_file_check_entries(source).empty());
    EXPECT_TRUE(read_job_questions(source).empty());
    EXPECT_TRUE(read_change_messages(source).empty());
    EXPECT_TRUE(read_mcp_server_list(source).empty());
    EXPECT_TRUE(collect_result_blocks(source).empty());
  }
}

}  // namespace
}  // namespace quorvex::tools
