#pragma once
// Whole Lite jobs ("Takeover") through the headless test host against the scripted provider on
// 127.0.0.1. The provider plays every side of a job, chosen by the request: the intent call, the
// proxy turn (it offers `mark_outcome_as_fully_delivered`), the handback audit, an interjection's
// answer, and the chat's coding agent (host chat turns with the workspace tools); anything else gets
// the side answer. Each role answers from its queue first; with the queue empty the intent mints a
// stop, the proxy declares delivery, the audit hands back, an interjection is acknowledged and the
// coding agent says "Done.".
//
//   class MyLiteTest : public quorvex::testing::RoduzazedLiteTest {};
//   TEST_F(MyLiteTest, HandsBack) {
//     lite_.queue(LiteRole::proxy, text_reply("Add the greeting."));
//     lite_.choose(LiteRole::coding, write_receipt_then("Added."));
//     const std::string job = start_lite("Say hello.");
//     EXPECT_EQ(wait_lite_finished(job)["status"], "done");
//   }

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"
#include "testing/roduzazed_job_fixture.h"

namespace quorvex::testing {

inline constexpr const char* kLiteFinishedEvent = "vantor://roduzazed-lite-finished";
inline constexpr const char* kLiteInterjectEvent = "vantor://roduzazed-lite-interject";
inline constexpr const char* kLiteThread = "chat-takeover";

enum class LiteRole { intent, proxy, audit, interject, coding, side };
LiteRole lite_role(const ProviderRequest& request);

// A one-shot reply calling the forced function with these arguments.
ReplyScript forced_call_reply(const std::string& function, const Json& arguments);
ReplyScript intent_reply(const std::string& outcome, const std::string& trigger, const std::string& receipt);
ReplyScript audit_reply(const std::string& verdict, const std::string& why, const Json& more = Json::object());
ReplyScript interject_reply(const std::string& address_immediately, const std::string& why = "");

// The receipt path the request's STANDING block names; "" when none.
std::string receipt_path_in(const ProviderRequest& request);
// The text of the request's last user message.
std::string last_user_text(const ProviderRequest& request);

class LiteScripts {
 public:
  LiteScripts();
  void queue(LiteRole role, ReplyScript script);
  // Replaces the role's answer outright (its queue is then not used).
  void choose(LiteRole role, std::function<ReplyScript(const ProviderRequest&)> answer);
  ReplyScript reply(const ProviderRequest& request);
  std::vector<ProviderRequest> requests(LiteRole role) const;
  std::size_t count(LiteRole role) const;
  bool wait_for(LiteRole role, std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

 private:
  struct Lane {
    std::deque<ReplyScript> queue;
    std::function<ReplyScript(const ProviderRequest&)> answer;
    std::vector<ProviderRequest> seen;
  };
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::map<LiteRole, Lane> lanes_;
};

class RoduzazedLiteTest : public RoduzazedJobTest {
 protected:
  RoduzazedLiteTest();

  Json lite_start_request(const std::string& trigger, const std::string& thread = kLiteThread) const;
  Json interject_request(const std::string& job_id, const std::string& text, bool now) const;
  std::optional<Json> call_lite_start(const Json& request);
  // Starts a Lite job on the chat bound to the project folder; its job id ("" and a test failure when
  // the start is refused).
  std::string start_lite(const std::string& trigger, const std::string& thread = kLiteThread);
  std::optional<Json> interject(const std::string& job_id, const std::string& text, bool now);
  // The job's next `vantor://roduzazed-lite-finished` payload (null and a test failure when none comes).
  Json wait_lite_finished(const std::string& job_id, const std::string& status = {});
  // The coding agent's answer that writes the receipt the request's standing names (found in the
  // proxy request before it), then says `reply`.
  std::function<ReplyScript(const ProviderRequest&)> write_receipt_then(const std::string& reply,
                                                                        const std::string& text = "# Receipt\n\nDone.\n");

  LiteScripts lite_;
};

}  // namespace quorvex::testing
