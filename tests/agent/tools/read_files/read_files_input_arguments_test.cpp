// How the read-files tool takes `paths` the model gave loosely, through the dispatcher on a real
// bound folder: a list of texts (numbers and flags read as their text, blank items and other values
// dropped, each text trimmed), a lone text, a text holding a JSON list, under `paths` or its other name
// `path`; anything else reads no path, and paths under a key the read does not take are refused with the cause.
// The result names the texts of the arguments' list, else their `path`, else the files read.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/dispatch/dispatch_round_fixture.h"

namespace quorvex::tools {
namespace {

using dispatch::testing::call;
using dispatch::testing::put;

constexpr const char* kReadsNoPathsText = "workspace.read_files received no paths.";

class ReadFilesArgumentsTest : public dispatch::testing::DispatchRoundTest {
 protected:
  void SetUp() override {
    folder_ = bind_chat("chat-1");
    put(folder_ / "a.txt", "alpha\n");
    put(folder_ / "7", "seven\n");
    put(folder_ / "true", "flag\n");
  }
  std::filesystem::path folder_;
};

TEST_F(ReadFilesArgumentsTest, PathsAreReadLoosely) {
  struct Case {
    Json arguments;
    std::string summary;  // the read's summary, or the text of a read of nothing
    std::vector<std::string> read;  // the paths of the blocks read, in order
    Json inspect_paths;             // what the result names
  };
  const std::vector<Case> cases = {
      {Json::object(), kReadsNoPathsText, {}, Json::array()},
      {Json::array({"a.txt"}), kReadsNoPathsText, {}, Json::array()},
      {Json("a.txt"), kReadsNoPathsText, {}, Json::array()},
      {Json{{"paths", nullptr}}, kReadsNoPathsText, {}, Json::array()},
      {Json{{"paths", Json::array()}}, kReadsNoPathsText, {}, Json::array()},
      {Json{{"paths", "   "}}, kReadsNoPathsText, {}, Json::array()},
      {Json{{"paths", Json::object({{"path", "a.txt"}})}}, kReadsNoPathsText, {}, Json::array()},
      {Json{{"paths", Json::array({nullptr, "  ", Json::array({"a.txt"})})}}, kReadsNoPathsText, {}, Json::array()},
      // `path` is another name of `paths`.
      {Json{{"path", "a.txt"}}, "vovovedi inspected 1 file.", {"a.txt"}, Json::array({"a.txt"})},
      // Without a list of texts in the arguments the result names the files the read found.
      {Json{{"paths", " a.txt "}}, "vovovedi inspected 1 file.", {"a.txt"}, Json::array({"a.txt"})},
      {Json{{"paths", "[\"a.txt\", 7]"}}, "vovovedi inspected 2 files.", {"a.txt", "7"},
       Json::array({"a.txt", "7"})},
      {Json{{"paths", "[not a list"}}, "workspace.read_files: 1 path — No such file exists.", {},
       Json::array()},
      {Json{{"paths", 7}}, "vovovedi inspected 1 file.", {"7"}, Json::array({"7"})},
      {Json{{"paths", Json::array({" a.txt", 7, true, nullptr, "", Json::object()})}},
       "vovovedi inspected 3 files.", {"a.txt", "7", "true"}, Json::array({"a.txt"})},
      {Json{{"paths", Json::array({"a.txt", "a.txt"})}, {"path", "7"}}, "vovovedi inspected 2 files.",
       {"a.txt", "a.txt"}, Json::array({"a.txt"})},
  };
  for (const Case& c : cases) {
    const std::string shown = c.arguments.dump();
    tracker_ = {};  // every call stands alone
    const auto out = run_round({call("r1", "workspace_read_files", c.arguments)});
    ASSERT_EQ(out.results.size(), 1u) << shown;
    ASSERT_EQ(out.receipts.size(), 1u) << shown;
    EXPECT_EQ(out.receipts[0].status, "done") << shown;
    EXPECT_FALSE(out.results[0].body.contains("error")) << shown;
    EXPECT_EQ(out.results[0].body.value("inspectPaths", Json()), c.inspect_paths) << shown;
    const Json& observation = out.receipts[0].observation;
    EXPECT_EQ(observation.value("summary", ""), c.summary) << shown;
    std::vector<std::string> read;
    for (const Json& block : observation.value("blocks", Json::array())) read.push_back(block.value("path", ""));
    EXPECT_EQ(read, c.read) << shown;
  }
}

// Arguments that name the paths under another key read nothing: the call is refused with the cause, not
// answered as a read of no paths.
TEST_F(ReadFilesArgumentsTest, PathsUnderAnotherKeyAreRefusedNamingTheKey) {
  struct Case {
    Json arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {Json{{"file_paths", Json::array({"a.txt"})}},
       "workspace_read_files does not take `file_paths`. It needs `paths`. Its inputs: `paths`. Call it again with "
       "those names."},
      {Json{{"file", "a.txt"}},
       "workspace_read_files does not take `file`. It needs `paths`. Its inputs: `paths`. Call it again with those "
       "names."},
  };
  for (const Case& c : cases) {
    const std::string shown = c.arguments.dump();
    tracker_ = {};
    const auto out = run_round({call("r1", "workspace_read_files", c.arguments)});
    ASSERT_EQ(out.results.size(), 1u) << shown;
    EXPECT_EQ(out.receipts[0].status, "error") << shown;
    EXPECT_EQ(out.results[0].body.value("error", std::string()), c.error) << shown;
  }
}

}  // namespace
}  // namespace quorvex::tools
