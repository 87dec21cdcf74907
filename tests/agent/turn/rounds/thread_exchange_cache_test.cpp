#include "agent/turn/rounds/thread_exchange_cache.h"

#include <gtest/gtest.h>

#include "llm/request_body.h"
#include "llm/sent_body_text.h"
#include "support/chunked_region.h"
#include "testing/temp_data_home.h"
#include "workspace/file_mutations.h"
#include "workspace/index_build.h"
#include "workspace/index_lookups.h"
#include "workspace/index_test_support.h"

namespace quorvex::turn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Texts = std::vector<std::string>;

std::string cached_block(std::string_view path) {
  return "###### FILE\nsourceFile: " + std::string(path) + "\n```ts\nbody\n```\n###### END FILE";
}

llm::ProviderChatMessage cached_slotted(std::string role, std::string content, std::optional<std::uint8_t> slot) {
  auto message = llm::new_chat_message(role, content);
  message.context_slot = slot;
  return message;
}

llm::ProviderChatMessage calls(std::vector<std::string> ids) {
  std::vector<llm::ProviderToolCall> tool_calls;
  for (auto& id : ids) {
    llm::ProviderToolCall call;
    call.id = id;
    call.function = {"workspace_read_files", "{}"};
    tool_calls.push_back(std::move(call));
  }
  return llm::new_assistant_tool_calls_message("", std::move(tool_calls));
}

llm::ProviderChatMessage seating(std::string id, std::string content, Json seats) {
  auto message = llm::new_tool_result_message(id, std::move(content));
  if (!seats.is_null()) message.metadata = std::move(seats);
  return message;
}

Texts cached_contents(const std::vector<llm::ProviderChatMessage>& messages) {
  Texts out;
  for (const auto& message : messages) out.push_back(message.role + ":" + message.content);
  return out;
}

class ThreadExchangeCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = home.path() / "proj";
    workspace::index_test::put(root / "a.ts", "a\n");
    workspace::index_test::put(root / "b.ts", "b\n");
    auto store = workspace::index_store_file(home.app_paths(), root);
    ASSERT_TRUE(store.ok()) << store.error();
    ASSERT_TRUE(workspace::ensure_workspace_index(root, *store).ok());
    fingerprint_a = workspace::read_content_fingerprint_key(home.app_paths(), root, "a.ts").value_or("");
    ASSERT_FALSE(fingerprint_a.empty());
  }

  ExchangeReuseRequest request(std::string thread) {
    ExchangeReuseRequest r;
    r.thread_id = std::move(thread);
    r.workspace_root = root.string();
    r.user_content = "  next question ";
    r.previous_answer_text = " the answer ";
    return r;
  }

  quorvex::testing::TempDataHome home;
  fs::path root;
  std::string fingerprint_a;
  ThreadExchangeCache cache;
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
};

TEST_F(ThreadExchangeCacheTest, ReusesWithinTheWindowWhileSeatedFilesAreUnchanged) {
  const std::vector<llm::ProviderChatMessage> ended = {
      cached_slotted("system", "history", 0), llm::new_user_message("first"), calls({"c1"}),
      seating("c1", cached_block("a.ts"), {{"a.ts", fingerprint_a}}), cached_slotted("system", "current versions", 8),
      llm::new_chat_message("assistant", "done")};
  cache_thread_exchange(cache, " thread-1 ", ended, 0, t0);

  struct Case {
    const char* what;
    Clock::duration age;
    bool reused;
  };
  for (const Case& c : std::vector<Case>{{"299 s", std::chrono::seconds(299), true},
                                         {"300 s", std::chrono::seconds(300), true},
                                         {"300.001 s", std::chrono::milliseconds(300001), false}}) {
    TurnWorld world;
    world.messages = {llm::new_user_message("rebuilt")};
    EXPECT_EQ(reuse_cached_thread_exchange(cache, home.app_paths(), request("thread-1"), world, t0 + c.age), c.reused)
        << c.what;
    if (!c.reused) {
      EXPECT_EQ(cached_contents(world.messages), (Texts{"user:rebuilt"})) << c.what;
      continue;
    }
    EXPECT_EQ(cached_contents(world.messages), (Texts{"system:history", "user:first", "assistant:", "tool:" + cached_block("a.ts"),
                                               "assistant:done", "assistant:the answer", "user:  next question "}))
        << c.what;
    EXPECT_EQ(world.turn_start_mark, 5u) << c.what;
  }

  // A file whose fingerprint changed misses.
  workspace::index_test::put(root / "a.ts", "changed\n");
  auto store = workspace::index_store_file(home.app_paths(), root);
  ASSERT_TRUE(workspace::ensure_workspace_index(root, *store).ok());
  ASSERT_NE(workspace::read_content_fingerprint_key(home.app_paths(), root, "a.ts"), fingerprint_a);
  TurnWorld world;
  EXPECT_FALSE(reuse_cached_thread_exchange(cache, home.app_paths(), request("thread-1"), world, t0));
}

TEST_F(ThreadExchangeCacheTest, MissesOnUnknownEmptyOrUnprovableEntries) {
  cache_thread_exchange(cache, "empty", {cached_slotted("system", "slot only", 3)}, 0, t0);
  cache_thread_exchange(cache, "no version", {seating("c1", cached_block("a.ts"), Json::object())}, 0, t0);
  cache_thread_exchange(cache, "unindexed", {seating("c1", cached_block("zz.ts"), {{"zz.ts", "c_1:2"}})}, 0, t0);
  cache_thread_exchange(cache, "seated", {seating("c1", cached_block("a.ts"), {{"a.ts", fingerprint_a}})}, 0, t0);
  cache_thread_exchange(cache, "   ", {llm::new_user_message("x")}, 0, t0);
  for (const char* thread : {"unknown", "empty", "no version", "unindexed", "   "}) {
    TurnWorld world;
    EXPECT_FALSE(reuse_cached_thread_exchange(cache, home.app_paths(), request(thread), world, t0)) << thread;
    EXPECT_TRUE(world.messages.empty()) << thread;
  }
  ExchangeReuseRequest rootless = request("seated");
  rootless.workspace_root = "  ";
  TurnWorld world;
  EXPECT_FALSE(reuse_cached_thread_exchange(cache, home.app_paths(), rootless, world, t0));
}

TEST_F(ThreadExchangeCacheTest, AnEntryWithoutFilesNeedsNoRoot) {
  cache_thread_exchange(cache, "t", {llm::new_user_message("first"), llm::new_chat_message("assistant", "a")}, 0, t0);
  ExchangeReuseRequest r = request("t");
  r.workspace_root.reset();
  r.previous_answer_text = "   ";
  r.user_images = {"data:image/png;base64,AAAA"};
  TurnWorld world;
  ASSERT_TRUE(reuse_cached_thread_exchange(cache, home.app_paths(), r, world, t0));
  EXPECT_EQ(cached_contents(world.messages), (Texts{"user:first", "assistant:a", "user:  next question "}));
  EXPECT_EQ(world.turn_start_mark, 2u);
  EXPECT_EQ(world.messages.back().images, (std::optional<Texts>{{"data:image/png;base64,AAAA"}}));
  // The entry stays for the next reuse.
  EXPECT_TRUE(reuse_cached_thread_exchange(cache, home.app_paths(), r, world, t0));
}

// A list the next turn could not carry under its wire cap is not kept: the thread's entry goes, and what the
// seats of context slot 1 and above add (never carried) does not count against the cap.
TEST_F(ThreadExchangeCacheTest, AListPastTheWireCapDropsTheThreadsEntry) {
  // 35 characters are 10 tokens; 36 are 11.
  const std::string ten(35, 'x');
  const std::string eleven(36, 'x');
  struct Case {
    const char* what;
    std::vector<llm::ProviderChatMessage> messages;
    std::uint64_t cap;
    bool kept;
  };
  for (const Case& c : std::vector<Case>{
           {"at the cap", {llm::new_user_message(ten)}, 10, true},
           {"past the cap", {llm::new_user_message(eleven)}, 10, false},
           {"two messages past it", {llm::new_user_message(ten), llm::new_chat_message("assistant", "a")}, 10, false},
           {"seats past it", {llm::new_user_message(ten), cached_slotted("system", eleven, 8)}, 10, true},
           {"no cap", {llm::new_user_message(eleven)}, 0, true}}) {
    cache_thread_exchange(cache, "t", {llm::new_user_message("before")}, 0, t0);
    cache_thread_exchange(cache, "t", c.messages, c.cap, t0);
    ExchangeReuseRequest r = request("t");
    r.previous_answer_text.clear();
    TurnWorld world;
    EXPECT_EQ(reuse_cached_thread_exchange(cache, home.app_paths(), r, world, t0), c.kept) << c.what;
    EXPECT_EQ(cache.size(), c.kept ? 1u : 0u) << c.what;
    if (c.kept) {
      EXPECT_EQ(world.messages.front().content, c.messages.front().content) << c.what;
    }
  }
}

// An entry holds a whole conversation: the cache keeps the entries it can still reuse, for at most
// kThreadExchangeCacheEntries threads, however many chats have stored one.
TEST_F(ThreadExchangeCacheTest, KeepsNoMoreThanItCanReuse) {
  const std::size_t chats = kThreadExchangeCacheEntries + 4;
  for (std::size_t i = 0; i < chats; ++i) {
    cache.store("chat-" + std::to_string(i), {llm::new_user_message("q" + std::to_string(i))},
                t0 + std::chrono::seconds(i));
    EXPECT_LE(cache.size(), kThreadExchangeCacheEntries);
  }
  EXPECT_EQ(cache.size(), kThreadExchangeCacheEntries);
  // The least recently stored went; storing again makes a thread the most recent.
  for (std::size_t i = 0; i < chats; ++i) EXPECT_EQ(cache.copy("chat-" + std::to_string(i)).has_value(), i >= 4) << i;
  cache.store("chat-4", {llm::new_user_message("again")}, t0 + std::chrono::seconds(chats));
  cache.store("chat-new", {llm::new_user_message("new")}, t0 + std::chrono::seconds(chats + 1));
  EXPECT_TRUE(cache.copy("chat-4").has_value());
  EXPECT_FALSE(cache.copy("chat-5").has_value());

  // Past the reuse window an entry can never be reused: the next store drops it.
  cache.store("later", {llm::new_user_message("later")}, t0 + std::chrono::seconds(chats) + kThreadExchangeReuseWindow +
                                                            std::chrono::seconds(1));
  EXPECT_EQ(cache.size(), 2u);  // "chat-new" (stored a second later than "chat-4") and "later"
  EXPECT_TRUE(cache.copy("chat-new").has_value());
  EXPECT_TRUE(cache.copy("later").has_value());
}

// A conversation's kept texts live in a region of the thread's entry: a store copies into it only the texts
// written since the last one, the region passes to the next entry while the conversation goes on, and a
// conversation that shares no text with it (opened afresh from the stored thread) starts a new one while
// the old one goes. The texts read and write as the turn's own did.
TEST_F(ThreadExchangeCacheTest, KeepsAConversationsTextsInARegionOfItsOwn) {
  const llm::WireDialect dialect = llm::wire_dialect("vendor/model", true);
  const auto written = [&](std::vector<llm::ProviderChatMessage> messages) {
    for (const llm::ProviderChatMessage& message : messages) (void)llm::kept_wire_text(message, "vendor/model", dialect);
    return messages;
  };
  const auto body = [](const std::vector<llm::ProviderChatMessage>& messages) {
    return llm::test_support::sent_body_text(
        llm::write_agent_chat_request("vendor/model", messages, {}, {}, 0.2, std::nullopt, std::nullopt, "t", true));
  };
  std::vector<llm::ProviderChatMessage> first =
      written({llm::new_user_message(std::string(200, 'u')), llm::new_chat_message("assistant", std::string(300, 'a'))});
  cache.store("t", first, t0);
  std::shared_ptr<const ChunkedRegion> region = cache.texts_region("t");
  ASSERT_NE(region, nullptr);
  EXPECT_GT(region->live_bytes(), 500u);

  std::optional<ThreadExchangeEntry> next = cache.copy("t");
  ASSERT_TRUE(next);
  EXPECT_EQ(body(next->messages), body(first));
  for (const llm::ProviderChatMessage& message : next->messages) {
    ASSERT_NE(message.kept_wire, nullptr);
    EXPECT_EQ(message.kept_wire->memory(), region.get());
  }
  // The next turn adds to its conversation: only its new texts are copied, into the same region.
  std::vector<llm::ProviderChatMessage> second = next->messages;
  second.push_back(llm::new_user_message(std::string(400, 'n')));
  second = written(std::move(second));
  const void* kept_first = second.front().kept_wire.get();
  const std::size_t before = region->live_bytes();
  cache.store("t", second, t0 + std::chrono::seconds(1));
  EXPECT_EQ(cache.texts_region("t"), region);
  EXPECT_GT(region->live_bytes(), before + 400);
  std::optional<ThreadExchangeEntry> third = cache.copy("t");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->messages.front().kept_wire.get(), kept_first) << "a text already in the region is shared";
  EXPECT_EQ(third->messages.back().kept_wire->memory(), region.get());
  EXPECT_EQ(body(third->messages), body(second));

  // Opened afresh: the same words written anew share no text with the region.
  std::shared_ptr<const ChunkedRegion> held = std::move(region);
  const std::weak_ptr<const ChunkedRegion> old = held;
  const ChunkedRegion* old_region = held.get();
  std::vector<llm::ProviderChatMessage> reopened =
      written({llm::new_user_message(std::string(200, 'u')), llm::new_user_message("again")});
  cache.store("t", reopened, t0 + std::chrono::seconds(2));
  const std::shared_ptr<const ChunkedRegion> fresh = cache.texts_region("t");
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh.get(), old_region);
  EXPECT_EQ(cache.copy("t")->messages.front().kept_wire->memory(), fresh.get());
  held.reset();
  EXPECT_TRUE(old.expired()) << "no entry holds the old region";
  EXPECT_GT(old_region->live_bytes(), 0u) << "the texts restored from it keep it until they go";
}

// A running turn stores its conversation before every request, rebuilt after each round from copies of its
// exchanges that carry the texts the turn wrote. Each of those texts is copied into the region once: the
// copy made for one request is the one the next keeps, in the same region, and the texts read as the turn's.
TEST_F(ThreadExchangeCacheTest, ARunningTurnsStoresCopyEachOfItsTextsOnce) {
  const llm::WireDialect dialect = llm::wire_dialect("vendor/model", true);
  const auto body = [](const std::vector<llm::ProviderChatMessage>& messages) {
    return llm::test_support::sent_body_text(
        llm::write_agent_chat_request("vendor/model", messages, {}, {}, 0.2, std::nullopt, std::nullopt, "t", true));
  };
  // Two turns, the second continuing the first from the cache, each of several rounds.
  std::vector<llm::ProviderChatMessage> opening = {llm::new_user_message("Where is the cart total summed?")};
  std::vector<const llm::KeptWireText*> seen;  // the region's copy of each message, as the last store left it
  std::shared_ptr<const ChunkedRegion> region;
  int stores = 0;
  for (int turn = 0; turn < 2; ++turn) {
    for (const llm::ProviderChatMessage& message : opening) (void)llm::kept_wire_text(message, "vendor/model", dialect);
    std::vector<llm::ProviderChatMessage> records;  // the turn's exchanges, written once each
    for (int round = 0; round < 12; ++round) {
      const std::string n = std::to_string(turn) + "_" + std::to_string(round);
      llm::ProviderToolCall call;
      call.id = "call_" + n;
      call.function = {"workspace_query", Json{{"query", "cart " + n + " " + std::string(40000, 'q')}}.dump()};
      records.push_back(llm::new_assistant_tool_calls_message("Checking " + n + ".", {call}));
      records.push_back(llm::new_tool_result_message(call.id, "two files match (" + n + ")"));
      for (const llm::ProviderChatMessage& message : records) (void)llm::kept_wire_text(message, "vendor/model", dialect);
      std::vector<llm::ProviderChatMessage> conversation = opening;
      conversation.insert(conversation.end(), records.begin(), records.end());
      cache.store("t", conversation, t0 + std::chrono::seconds(++stores));

      std::optional<ThreadExchangeEntry> kept = cache.copy("t");
      ASSERT_TRUE(kept);
      ASSERT_EQ(kept->messages.size(), conversation.size());
      EXPECT_EQ(body(kept->messages), body(conversation)) << "turn " << turn << " round " << round;
      if (region) {
        EXPECT_EQ(cache.texts_region("t"), region) << "turn " << turn << " round " << round;
      }
      region = cache.texts_region("t");
      ASSERT_NE(region, nullptr);
      for (std::size_t at = 0; at < seen.size(); ++at) {
        EXPECT_EQ(kept->messages[at].kept_wire.get(), seen[at])
            << "message " << at << " copied again at turn " << turn << " round " << round;
      }
      seen.clear();
      std::size_t text_bytes = 0;
      for (const llm::ProviderChatMessage& message : kept->messages) {
        ASSERT_NE(message.kept_wire, nullptr);
        EXPECT_EQ(message.kept_wire->memory(), region.get());
        seen.push_back(message.kept_wire.get());
        text_bytes += message.kept_wire->text.size();
      }
      EXPECT_LE(region->mapped_bytes(), 2 * text_bytes + 4 * ChunkedRegion::kDefaultChunkBytes)
          << "turn " << turn << " round " << round;
    }
    // The next turn opens on the cached conversation, its question after it.
    std::optional<ThreadExchangeEntry> next = cache.copy("t");
    ASSERT_TRUE(next);
    opening = std::move(next->messages);
    opening.push_back(llm::new_user_message("And the taxes?"));
  }
}

// A long chat's kept conversation (turns of a question, a call with its arguments, the call's answer and the
// closing text) takes its wire texts and a few words a message in its region: the record of a message and
// its fields, the part id among them, not copies of the strings its text already holds.
TEST_F(ThreadExchangeCacheTest, KeepsAConversationAtItsTextsAndAFewWordsAMessage) {
  const llm::WireDialect dialect = llm::wire_dialect("vendor/model", true);
  std::vector<llm::ProviderChatMessage> conversation;
  for (int turn = 0; turn < 100; ++turn) {
    const std::string n = std::to_string(turn);
    conversation.push_back(llm::new_user_message("What does the cart total sum (" + n + ")?"));
    llm::ProviderToolCall call;
    call.id = "call_m" + n;
    call.function = {"workspace_query", Json{{"query", "cart total " + n + " " + std::string(2000, 'q')}}.dump()};
    conversation.push_back(llm::new_assistant_tool_calls_message("Checking the cart (" + n + ").", {call}));
    conversation.push_back(llm::new_tool_result_message(call.id, "two files match: src/cart.ts, src/checkout.ts"));
    conversation.push_back(llm::new_chat_message("assistant", "The cart total sums each line's price (" + n + ")."));
  }
  for (const llm::ProviderChatMessage& message : conversation) (void)llm::kept_wire_text(message, "vendor/model", dialect);
  cache.store("t", conversation, t0);
  const std::shared_ptr<const ChunkedRegion> region = cache.texts_region("t");
  ASSERT_NE(region, nullptr);
  std::size_t text_bytes = 0;
  for (const llm::ProviderChatMessage& message : cache.copy("t")->messages) {
    ASSERT_NE(message.kept_wire, nullptr);
    EXPECT_EQ(message.kept_wire->memory(), region.get());
    text_bytes += message.kept_wire->text.size();
  }
  ASSERT_GE(region->live_bytes(), text_bytes);
  const std::size_t beside_texts = (region->live_bytes() - text_bytes) / conversation.size();
  EXPECT_LE(beside_texts, 320u) << "bytes a message beside its text";
  EXPECT_LE(region->mapped_bytes(), region->live_bytes() + region->live_bytes() / 8 + ChunkedRegion::kDefaultChunkBytes)
      << "the region's chunks are cut with little left over";
}

TEST(SeatingExchanges, KeepOnlyExchangesThatSeatFiles) {
  const std::vector<llm::ProviderChatMessage> messages = {
      llm::new_user_message("u"),
      calls({"A", "B"}), seating("A", "a", {{"a.ts", "v"}}), seating("B", "b", Json()), seating("C", "c", {{"c.ts", "v"}}),
      calls({"D"}), seating("D", "d", Json::object()),
      seating("E", "stray", {{"e.ts", "v"}})};
  EXPECT_EQ(cached_contents(collect_seating_exchanges(messages)), (Texts{"assistant:", "tool:a", "tool:b"}));
}

TEST(SeatingExchanges, RebuildAndInsertAroundTheLastUserMessage) {
  TurnWorld world;
  world.turn_start_mark = 4;
  world.messages = {calls({"A"}), seating("A", "a", {{"a.ts", "v"}}), llm::new_user_message("u1"),
                    calls({"B"}), seating("B", "b", {{"b.ts", "v"}}), llm::new_user_message("u2")};
  std::vector<llm::ProviderChatMessage> carried = {calls({"Z"}), seating("Z", "z", Json())};
  rebuild_history_before_last_user(world, carried);
  EXPECT_EQ(cached_contents(carried), (Texts{"assistant:", "tool:a", "assistant:", "tool:b"}));
  EXPECT_EQ(world.turn_start_mark, 0u);

  TurnWorld fresh;
  fresh.messages = {llm::new_chat_message("system", "s"), llm::new_user_message("u")};
  std::vector<llm::ProviderChatMessage> kept = {calls({"Q"}), seating("Q", "q", {{"q.ts", "v"}})};
  rebuild_history_before_last_user(fresh, kept);  // nothing seats before the user: the carried ones stay
  EXPECT_EQ(cached_contents(kept), (Texts{"assistant:", "tool:q"}));
  insert_before_last_user_message(fresh, kept);
  EXPECT_EQ(cached_contents(fresh.messages), (Texts{"system:s", "assistant:", "tool:q", "user:u"}));
  insert_before_last_user_message(fresh, {});
  EXPECT_EQ(fresh.messages.size(), 4u);

  TurnWorld no_user;
  no_user.messages = {llm::new_chat_message("system", "s")};
  insert_before_last_user_message(no_user, kept);
  EXPECT_EQ(cached_contents(no_user.messages), (Texts{"system:s", "assistant:", "tool:q"}));
}

TEST(HangFileBlocks, OnlyToolMessagesThatChange) {
  std::vector<llm::ProviderChatMessage> messages = {seating("A", cached_block("a.ts"), {{"/a.ts", "v"}}),
                                                    seating("B", cached_block("b.ts"), {{"/b.ts", "v"}}),
                                                    llm::new_chat_message("assistant", cached_block("a.ts"))};
  EXPECT_FALSE(hang_file_blocks_in_tool_messages(messages, {}));
  EXPECT_TRUE(hang_file_blocks_in_tool_messages(messages, {"a.ts"}));
  EXPECT_NE(messages[0].content.find("[Superseded by newer version below]"), std::string::npos);
  EXPECT_EQ(*messages[0].metadata, Json::object());
  EXPECT_EQ(*messages[1].metadata, Json({{"/b.ts", "v"}}));
  EXPECT_EQ(messages[2].content, cached_block("a.ts"));
  EXPECT_FALSE(hang_file_blocks_in_tool_messages(messages, {"c.ts"}));
}

}  // namespace
}  // namespace quorvex::turn
