#pragma once
// A chat of several turns, each of several rounds, through the test host: the turns' own streamed
// requests take the scripted replies in order, while the side calls (a title, a long first message's
// preparation) are answered apart with a plain reply, so none of them takes a reply meant for a turn.
//
//   class MyTurns : public testing::ScriptedChatTest {};
//   TEST_F(MyTurns, ...) {
//     bind("chat-1");
//     script(testing::tool_reply("r1", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
//     script(testing::text_reply("Done."));
//     start(start_request("chat-1", "Read it."));
//     EXPECT_EQ(until_seal(approve_edits).seal["status"], "turn_complete");
//   }

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "support/json.h"
#include "testing/host_turn_fixture.h"

namespace quorvex::testing {

class ScriptedChatTest : public HostTurnTest {
 protected:
  // The provider answers as above from here on.
  void SetUp() override;
  // Queues the next reply of the turns' own requests; a request past the last one is answered 500.
  void script(ReplyScript reply);
  // The chat bound to the project folder, and the window ready for its turns there.
  void bind(const std::string& chat);
  // The window's answer to a turn's request: every file edit approved.
  static std::optional<Json> approve_edits(const Json& request);
  // Called with each of the turns' own requests as it arrives, before its reply is chosen (on the
  // provider's thread); none by default.
  void on_turn_request(std::function<void(const ProviderRequest&)> seen);

 private:
  std::shared_ptr<std::deque<ReplyScript>> scripts_ = std::make_shared<std::deque<ReplyScript>>();
  std::shared_ptr<std::function<void(const ProviderRequest&)>> seen_ =
      std::make_shared<std::function<void(const ProviderRequest&)>>();
  std::shared_ptr<std::mutex> guard_ = std::make_shared<std::mutex>();
};

}  // namespace quorvex::testing
