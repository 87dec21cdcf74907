// A window turn whose model reads files above the read limit through workspace_read_files, through the
// test host and the scripted provider on 127.0.0.1: the model is told the file is there and how to read
// it in pages, never that it does not exist; a file at the limit is read whole.
#include <gtest/gtest.h>

#include <string>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace {

using testing::answer_value;

class OversizedReadTurn : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-o"}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }
};

// `size` bytes of short lines ending with a line feed.
std::string text_of_size(std::size_t size) {
  std::string text;
  text.reserve(size);
  while (text.size() + 11 <= size) text += "line text\n";
  text += std::string(size - text.size() - 1, 'x') + "\n";
  return text;
}

TEST_F(OversizedReadTurn, AFileAboveTheLimitIsThereAndIsReadInPages) {
  constexpr std::size_t kLimit = 2 * 1024 * 1024;
  const struct {
    const char* path;
    std::size_t size;
  } oversized[] = {{"src/big.txt", 3 * 1000 * 1000}, {"data/huge.log", 10 * 1000 * 1000}, {"src/edge.txt", kLimit + 1}};
  for (const auto& file : oversized) write_project_file(file.path, text_of_size(file.size));
  write_project_file("src/at_limit.txt", text_of_size(kLimit));

  provider_.enqueue(testing::tool_calls_reply({{"r1", "workspace_read_files", {{"paths", {"src/big.txt"}}}},
                                               {"r2", "workspace_read_files", {{"paths", {"data/huge.log", "src/edge.txt"}}}},
                                               {"r3", "workspace_read_files", {{"paths", {"src/at_limit.txt"}}}}}));
  provider_.enqueue(testing::text_reply("Read."));
  start("chat-o", "Read the big files.");
  const auto events = until_seal();
  ASSERT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();

  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 2u);
  const Json& body = requests[1].body;
  const std::string first = testing::tool_message(body, "r1");
  EXPECT_EQ(first.find("no such file"), std::string::npos) << first;
  EXPECT_NE(first.find("/src/big.txt: the file is there but too large to seat (over 2 MiB)"), std::string::npos)
      << first;
  EXPECT_NE(first.find("sed -n '1,400p' src/big.txt"), std::string::npos) << first;
  const std::string second = testing::tool_message(body, "r2");
  for (const char* path : {"/data/huge.log", "/src/edge.txt"}) {
    EXPECT_NE(second.find(std::string(path) + ": the file is there but too large to seat"), std::string::npos)
        << path << ": " << second;
  }
  EXPECT_EQ(second.find("no such file"), std::string::npos) << second;
  // At the limit the file is read whole.
  const std::string third = testing::tool_message(body, "r3");
  EXPECT_NE(third.find("sourceFile: /src/at_limit.txt"), std::string::npos) << third.substr(0, 400);
  EXPECT_EQ(third.find("too large"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::host_turn
