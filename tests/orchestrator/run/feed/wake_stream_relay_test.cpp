#include "orchestrator/run/feed/wake_stream_relay.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "orchestrator/run/feed/orchestrator_feed.h"

namespace quorvex::orchestrator::run {
namespace {

using namespace std::chrono_literals;

struct Sent {
  std::string job;
  std::string thread;
  Json item;
};

WakeFeed kept_feed(std::shared_ptr<std::vector<Sent>> sent, std::string thread = "thread-1") {
  WakeFeed feed;
  feed.emit = [sent](const std::string& job, const std::string& thread_id, const Json& item) {
    sent->push_back({job, thread_id, item});
  };
  feed.job_id = "job-1";
  feed.thread_id = std::move(thread);
  return feed;
}

class WakeStreamRelayTest : public ::testing::Test {
 protected:
  std::shared_ptr<std::vector<Sent>> sent_ = std::make_shared<std::vector<Sent>>();
  WakeStreamShared shared_;
  runtime::CancellationToken attempt_;
  SteadyInstant start_ = std::chrono::steady_clock::now();

  std::unique_ptr<WakeStreamRelay> relay(std::string thread = "thread-1") {
    auto made = std::make_unique<WakeStreamRelay>(kept_feed(sent_, std::move(thread)), "roduzazed:job-1:2", "m/x",
                                                  shared_);
    made->start_round(attempt_, start_);
    return made;
  }
};

TEST(RoduzazedFeedItems, ItemsCarryTheirPhaseKeys) {
  EXPECT_EQ(wake_start_item("roduzazed:abc:12", "m").dump(),
            R"({"assistantId":"roduzazed:abc:12","model":"m","phase":"wake_start"})");
  EXPECT_EQ(assistant_snapshot_item("a", "m", "hi", false, "", true).dump(),
            R"({"assistantId":"a","contentFragment":"hi","contentReplace":false,"model":"m","phase":"assistant",)"
            R"("reasoningFragment":"","reasoningReplace":true,"streaming":true})");
  EXPECT_EQ(tool_start_item("a", "m", "c1", "search_repo", Json::object()).dump(),
            R"({"arguments":{},"assistantId":"a","model":"m","phase":"tool_start","toolCallId":"c1","toolName":"search_repo"})");
  EXPECT_EQ(ignored_tool_result_item("a", "m", "c2", "blocked", Json{{"summary", "s"}}, "no", "handoff_in_same_batch")
                .dump(),
            R"({"arguments":{"summary":"s"},"assistantId":"a","ignored":true,"model":"m","ok":false,"phase":"tool_result",)"
            R"("reason":"handoff_in_same_batch","resultText":"no","toolCallId":"c2","toolName":"blocked"})");
  EXPECT_EQ(handoff_seal_item("a", "m", "Do it", "why").dump(),
            R"({"assistantId":"a","content":"Do it","model":"m","phase":"wake_seal","reasoning":"why"})");
  EXPECT_EQ(close_seal_item("a", "m", "done", "", "").dump(),
            R"({"assistantId":"a","closeAction":"done","content":"","model":"m","phase":"wake_seal","reasoning":"",)"
            R"("summary":""})");
}

TEST(RoduzazedFeedGate, BlankThreadOrCancelledTokenDropsTheItem) {
  auto sent = std::make_shared<std::vector<Sent>>();
  runtime::CancellationToken live;
  runtime::CancellationToken stopped;
  stopped.cancel();
  WakeFeed spaces = kept_feed(sent, "   ");
  spaces.send(Json{{"phase", "x"}});
  WakeFeed padded = kept_feed(sent, " thread-1 ");
  // emit_orchestrator_feed completes at once; driving its frame to the end is enough here.
  auto drive = [](runtime::Task<void> task) {
    boost::asio::io_context io;
    boost::asio::co_spawn(io, std::move(task), boost::asio::detached);
    io.run();
  };
  drive(emit_orchestrator_feed(Json{{"phase", "dropped"}}, padded, stopped));
  drive(emit_orchestrator_feed(Json{{"phase", "kept"}}, padded, live));
  ASSERT_EQ(sent->size(), 1u);
  EXPECT_EQ((*sent)[0].item["phase"], "kept");
  EXPECT_EQ((*sent)[0].thread, " thread-1 ");  // untrimmed
  EXPECT_EQ((*sent)[0].job, "job-1");
}

TEST(RoduzazedFeedFragments, SnapshotsFollowTheFragmentRuleAndTheInterval) {
  const SteadyInstant t0 = std::chrono::steady_clock::now();
  StreamSnapshotState state = fresh_snapshot_state(t0);
  // The first snapshot of a round goes out at once.
  auto first = feed_fragment_item(state, "a", "m", "Hel", "", false, t0);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["contentFragment"], "Hel");
  EXPECT_EQ((*first)["contentReplace"], false);
  // 10 ms later: nothing; the text waits for a later snapshot.
  EXPECT_FALSE(feed_fragment_item(state, "a", "m", "Hello", "", false, t0 + 10ms));
  auto later = feed_fragment_item(state, "a", "m", "Hello, world", "r", false, t0 + 48ms);
  ASSERT_TRUE(later);
  EXPECT_EQ((*later)["contentFragment"], "lo, world");
  EXPECT_EQ((*later)["reasoningFragment"], "r");
  // Nothing new: nothing, however late.
  EXPECT_FALSE(feed_fragment_item(state, "a", "m", "Hello, world", "r", false, t0 + 10s));
  // A shorter replacement: the whole text, replace set.
  auto shorter = feed_fragment_item(state, "a", "m", "Bye", "r", false, t0 + 20s);
  ASSERT_TRUE(shorter);
  EXPECT_EQ((*shorter)["contentFragment"], "Bye");
  EXPECT_EQ((*shorter)["contentReplace"], true);
  EXPECT_EQ((*shorter)["reasoningFragment"], "");
  EXPECT_EQ((*shorter)["reasoningReplace"], false);
  // A replacement whose sent count falls inside a multi-byte character: the whole text, replace set.
  StreamSnapshotState split = fresh_snapshot_state(t0);
  split.content_sent = 2;
  auto cut = feed_fragment_item(split, "a", "m", "B\xC3\xA9xyz", "", true, t0);
  ASSERT_TRUE(cut);
  EXPECT_EQ((*cut)["contentFragment"], "B\xC3\xA9xyz");
  EXPECT_EQ((*cut)["contentReplace"], true);
  // A forced snapshot of nothing new still goes out, with empty fragments and no flags.
  auto forced = feed_fragment_item(split, "a", "m", "B\xC3\xA9xyz", "", true, t0);
  ASSERT_TRUE(forced);
  EXPECT_EQ((*forced)["contentFragment"], "");
  EXPECT_EQ((*forced)["contentReplace"], false);
}

TEST_F(WakeStreamRelayTest, AttemptStartAfterShownTextClearsTheLiveMessage) {
  auto r = relay();
  r->relay(AttemptStart{});
  ASSERT_EQ(sent_->size(), 1u);
  EXPECT_EQ((*sent_)[0].item["contentReplace"], false);
  EXPECT_EQ((*sent_)[0].item["reasoningReplace"], false);
  r->relay(llm::ContentDelta{"partial", false});
  r->relay(llm::ReasoningDelta{"thinking"}, start_ + 1s);
  EXPECT_EQ(shared_.reasoning_copy(), "thinking");
  r->relay(AttemptStart{});
  const Json& cleared = sent_->back().item;
  EXPECT_EQ(cleared["phase"], "assistant");
  EXPECT_EQ(cleared["contentFragment"], "");
  EXPECT_EQ(cleared["contentReplace"], true);
  EXPECT_EQ(cleared["reasoningFragment"], "");
  EXPECT_EQ(cleared["reasoningReplace"], true);
  EXPECT_EQ(cleared["assistantId"], "roduzazed:job-1:2");
  EXPECT_EQ(cleared["streaming"], true);
  EXPECT_EQ(r->content(), "");
  EXPECT_EQ(shared_.reasoning_copy(), "");
}

TEST_F(WakeStreamRelayTest, EachToolCallIsAnnouncedOnceAndABlankNameNotAtAll) {
  auto r = relay();
  r->relay(llm::ToolCallDelta{"call_1", "search_repo", "{", 0});
  r->relay(llm::ToolCallDelta{"call_1", "search_repo", "}", 0});
  r->relay(llm::ToolCallDelta{"  ", "inspect_file", "", 1});
  const std::size_t before_blank = sent_->size();
  r->relay(llm::ToolCallDelta{"call_3", "  ", "", 2});
  std::vector<Json> starts;
  for (const Sent& s : *sent_)
    if (s.item["phase"] == "tool_start") starts.push_back(s.item);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0]["toolCallId"], "call_1");
  EXPECT_EQ(starts[0]["toolName"], "search_repo");
  EXPECT_EQ(starts[0]["arguments"], Json::object());
  EXPECT_EQ(starts[1]["toolCallId"], "pending:inspect_file");
  // The blank name still forced a snapshot first.
  ASSERT_EQ(sent_->size(), before_blank + 1);
  EXPECT_EQ(sent_->back().item["phase"], "assistant");
}

TEST_F(WakeStreamRelayTest, ReasoningAtTheThresholdCutsTheAttemptOff) {
  struct Case {
    std::size_t chars;
    std::uint32_t bailouts_done;
    bool cut;
  };
  // "é" is two bytes: the threshold counts characters.
  for (const Case c : {Case{32'999, 0, false}, Case{33'000, 0, true}, Case{33'000, 1, true}, Case{40'000, 2, false}}) {
    attempt_ = runtime::CancellationToken();
    shared_.bailouts.store(c.bailouts_done);
    auto r = relay();
    std::string text;
    for (std::size_t i = 0; i < c.chars; ++i) text += "\xC3\xA9";
    r->relay(llm::ReasoningDelta{text.substr(0, 1000)});
    r->relay(llm::ReasoningDelta{text.substr(1000)});
    EXPECT_EQ(attempt_.is_cancelled(), c.cut) << c.chars << " after " << c.bailouts_done;
    EXPECT_EQ(shared_.bailout.load(), c.cut) << c.chars;
    EXPECT_EQ(shared_.reasoning_copy().size(), text.size());
  }
}

TEST_F(WakeStreamRelayTest, ACodingThreadOfSpacesSuppressesEveryItem) {
  auto r = relay("   ");
  r->relay(AttemptStart{});
  r->relay(llm::ContentDelta{"text", false});
  r->relay(llm::ReasoningDelta{"why"});
  r->relay(llm::ToolCallDelta{"c", "blocked", "", 0});
  r->final_snapshot("text", "why");
  EXPECT_TRUE(sent_->empty());
}

TEST_F(WakeStreamRelayTest, ContentReplaceWithShorterTextSendsTheWholeText) {
  auto r = relay();
  r->relay(llm::ContentDelta{"Hello there", false}, start_);
  r->relay(llm::ContentDelta{"Hi", true}, start_ + 100ms);
  const Json& item = sent_->back().item;
  EXPECT_EQ(item["contentFragment"], "Hi");
  EXPECT_EQ(item["contentReplace"], true);
}

}  // namespace
}  // namespace quorvex::orchestrator::run
