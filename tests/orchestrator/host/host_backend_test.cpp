// The desktop host backend's own operations against real chat lanes, a real project folder and the
// headless application's windows: the workspace map of begin_prep with its notice, the release
// notice, and the job's feed items in its window.
#include "orchestrator/host/host_backend.h"

#include <gtest/gtest.h>

#include <string>

#include "lanes/folder_bindings.h"
#include "records/record_json.h"
#include "orchestrator/host/backend_host_turn.h"
#include "orchestrator/host/host_backend_fixture.h"

namespace quorvex::orchestrator::host {
namespace {

class HostBackendOperations : public HostBackendTest {
 protected:
  void bind_chat(const std::string& chat) { ASSERT_TRUE(lanes::bind_chat_folder(lanes_->lanes(), chat, project()).ok()); }
};

TEST_F(HostBackendOperations, BeginPrepRefusesBeforeItMintsAnything) {
  bind_chat("chat-1");
  runtime::CancellationToken cancelled;
  cancelled.cancel();
  struct Case {
    std::string thread;
    bool cancel;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"   ", true, "cancelled"},  // the token is looked at first
      {"chat-1", true, "cancelled"},
      {"   ", false, "begin_prep requires thread_id (lane bind)."},
      {"chat-unbound", false, "Chat `chat-unbound` has no folder bind. Cannot mint FOLDER TREE."},
  };
  for (const Case& c : cases) {
    Result<std::string> map =
        run(backend().begin_prep("job-1", c.thread, std::nullopt, c.cancel ? cancelled : runtime::CancellationToken()));
    ASSERT_FALSE(map.ok()) << c.thread;
    EXPECT_EQ(map.error(), c.error) << c.thread;
  }
  EXPECT_TRUE(notices("begin_prep").empty());
}

TEST_F(HostBackendOperations, BeginPrepGivesTheMapAndTellsTheJobsWindowThatTheHostOwnsIt) {
  write_project_file("src/main.ts", "export const answer = 42;\n");
  bind_chat("chat-1");
  open_window("main");
  registry::bind_job_window(routing(), "job-1", "main");

  Result<std::string> map = run(backend().begin_prep("job-1", "  chat-1  ", std::nullopt, {}));
  ASSERT_TRUE(map.ok()) << map.error();
  EXPECT_NE(map->find("main.ts"), std::string::npos) << *map;

  const std::vector<Json> sent = notices("begin_prep");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["windowLabel"], "main");
  EXPECT_EQ(sent[0]["body"], (Json{{"hostOwnsWorkspaceMap", true},
                                   {"jobId", "job-1"},
                                   {"salienceQuery", ""},
                                   {"threadId", "chat-1"}}));
  // The keys go out in byte order.
  EXPECT_EQ(sent[0]["body"].dump(),
            R"({"hostOwnsWorkspaceMap":true,"jobId":"job-1","salienceQuery":"","threadId":"chat-1"})");
}

TEST_F(HostBackendOperations, BeginPrepOfAnEmptyFolderStillGivesAMap) {
  bind_chat("chat-1");
  Result<std::string> map = run(backend().begin_prep("job-1", "chat-1", std::string("router"), {}));
  ASSERT_TRUE(map.ok()) << map.error();
  EXPECT_FALSE(map->empty());
  EXPECT_TRUE(notices("begin_prep").empty()) << "no window is bound to the job or the chat";
}

TEST_F(HostBackendOperations, ReleaseCompletesWithOrWithoutAWindowAndLeavesOutWhatIsAbsent) {
  JobCompletion completion{"done", "Shipped.", std::nullopt, std::nullopt, 3};
  EXPECT_TRUE(run(backend().release("job-1", completion)).ok());
  EXPECT_TRUE(notices("release").empty());

  open_window("main");
  registry::bind_job_window(routing(), "job-1", "main");
  EXPECT_TRUE(run(backend().release("job-1", completion)).ok());
  const std::vector<Json> sent = notices("release");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["body"].dump(), R"({"completion":{"rounds":3,"status":"done","summary":"Shipped."},"jobId":"job-1"})");

  JobCompletion blocked{"blocked", "Stuck.", std::string("no key"), std::string("chat-a"), 1};
  EXPECT_EQ(records::to_json_value(blocked),
            (Json{{"status", "blocked"}, {"summary", "Stuck."}, {"blocker", "no key"}, {"threadId", "chat-a"}, {"rounds", 1}}));
}

TEST_F(HostBackendOperations, FeedItemsReachTheJobsWindowWithTheJobAndThreadSet) {
  open_window("main");
  registry::bind_job_window(routing(), "job-1", "main");
  const HostBackend host = backend();
  host.emit_feed_item("job-1", "chat-a", Json{{"jobId", "someone-else"}, {"kind", "delta"}, {"text", "hi"}});
  host.emit_feed_item("job-1", "chat-a", Json::array({1, "two"}));
  host.emit_feed_item("job-1", "chat-a", Json("just text"));
  host.emit_feed_item("job-unbound", "chat-a", Json{{"kind", "delta"}});

  const auto feed = events_named("vantor://roduzazed-feed");
  ASSERT_EQ(feed.size(), 3u);
  EXPECT_EQ(feed[0].target, "main");
  EXPECT_EQ(feed[0].payload, (Json{{"jobId", "job-1"},
                                   {"kind", "delta"},
                                   {"text", "hi"},
                                   {"threadId", "chat-a"},
                                   {"windowLabel", "main"}}));
  EXPECT_EQ(feed[1].payload, Json::array({1, "two"}));
  EXPECT_EQ(feed[2].payload, Json("just text"));
}

TEST_F(HostBackendOperations, AFeedItemForAWindowThatClosedIsDropped) {
  registry::bind_job_window(routing(), "job-1", "gone");
  backend().emit_feed_item("job-1", "chat-a", Json{{"kind", "delta"}});
  EXPECT_TRUE(events_named("vantor://roduzazed-feed").empty());
}

TEST(BackendHostTurnMode, OnlyTheRoduzazedModeByNameIsDriven) {
  struct Case {
    std::optional<std::string> mode;
    bool driven;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false}, {"", false},          {"  ", false},        {"human", false},
      {" Human ", false},    {"main", false},      {"desk", false},      {"anything", false},
      {"roduzazed", true},   {" RODUZAZED ", true}, {"roduzazed!", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_orchestrator_driven_mode(c.mode), c.driven) << (c.mode ? "'" + *c.mode + "'" : "none");
  }
}

}  // namespace
}  // namespace quorvex::orchestrator::host
