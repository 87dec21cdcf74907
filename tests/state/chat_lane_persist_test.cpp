#include "state/chat_lane_persist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "testing/env_guard.h"
#include "testing/temp_dir.h"

namespace quorvex::state {
namespace {

constexpr const char* kBinding =
    R"({"chatId":"thread-1","main":{"folder":"/src/a","isWritable":true},"attached":[{"folder":"/src/b","isWritable":false}]})";

std::string file_with(const std::string& rest) { return std::string(R"({"bindings":[)") + kBinding + "]" + rest + "}"; }

TEST(ChatLanePersist, ReadsBindingsAndWindowMaps) {
  auto lanes = parse_persisted_lanes(file_with(
      R"(,"seatedSideByWindow":{"main":["b"," a ","a",""]},"layoutByWindow":{"main":"columns"},)"
      R"("columnsByWindow":{"main":["c1","c2"]},"futureKey":7)"));
  ASSERT_TRUE(lanes.ok()) << lanes.error();
  ASSERT_EQ(lanes->bindings.count("thread-1"), 1u);
  const ChatBinding& binding = lanes->bindings.at("thread-1");
  EXPECT_EQ(binding.main, (BoundFolder{"/src/a", true}));
  EXPECT_EQ(binding.attached, (std::vector<BoundFolder>{{"/src/b", false}}));
  EXPECT_EQ(lanes->seated_side.at("main"), (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(lanes->layouts.at("main"), WindowLayout::Columns);
  EXPECT_EQ(lanes->columns.at("main"), (std::vector<std::string>{"c1", "c2"}));
}

TEST(ChatLanePersist, SplitViewNeedsTwoColumns) {
  auto lanes = parse_persisted_lanes(file_with(
      R"(,"layoutByWindow":{"one":"columns","none":"columns","two":"columns","plain":"classic"},)"
      R"("columnsByWindow":{"one":["c1"],"two":["c1","c2"],"dupes":["x"," x ","x"],"free":["a","b"]})"));
  ASSERT_TRUE(lanes.ok()) << lanes.error();
  // "one" has a single column and "none" no columns entry: both layouts go,
  // and so does "one"'s columns entry. Columns without a layout stay.
  EXPECT_EQ(lanes->layouts, (LayoutMap{{"two", WindowLayout::Columns}}));
  EXPECT_EQ(lanes->columns.count("one"), 0u);
  EXPECT_EQ(lanes->columns.at("two"), (std::vector<std::string>{"c1", "c2"}));
  EXPECT_EQ(lanes->columns.at("dupes"), (std::vector<std::string>{"x"}));
  EXPECT_EQ(lanes->columns.at("free"), (std::vector<std::string>{"a", "b"}));
}

TEST(ChatLanePersist, CutsBackAndDropsEntriesThatBreakTheRules) {
  auto lanes = parse_persisted_lanes(
      R"({"bindings":[{"chatId":"  ","main":{"folder":"/a","isWritable":true},"attached":[]},)"
      R"({"chatId":"t","main":{"folder":" ","isWritable":true},"attached":[]},)"
      R"({"chatId":"t2","main":{"folder":"/old","isWritable":true},"attached":[]},)"
      R"({"chatId":"t2","main":{"folder":"/new","isWritable":false},"attached":[]}],)"
      R"("seatedSideByWindow":{" ":["a"],"w":[" "],"single":"s"},)"
      R"("columnsByWindow":{"w":["a","b","a","c","d"],"":["a","b"]}})");
  ASSERT_TRUE(lanes.ok()) << lanes.error();
  EXPECT_EQ(lanes->bindings.size(), 1u);
  EXPECT_EQ(lanes->bindings.at("t2").main.folder, "/new");
  EXPECT_EQ(lanes->seated_side, (SeatedSideMap{{"single", {"s"}}}));
  EXPECT_EQ(lanes->columns, (ColumnsMap{{"w", {"a", "b", "c"}}}));
}

TEST(ChatLanePersist, ArrayFormsRead) {
  auto lanes = parse_persisted_lanes(R"([[["t",["/a",true],[]]],{"w":["s"]}])");
  ASSERT_TRUE(lanes.ok()) << lanes.error();
  EXPECT_EQ(lanes->bindings.at("t").main, (BoundFolder{"/a", true}));
  EXPECT_EQ(lanes->seated_side.at("w"), (std::set<std::string>{"s"}));
}

TEST(ChatLanePersist, UnusableFilesAreRefused) {
  const char* cases[] = {
      "",
      "{",
      R"({"seatedSideByWindow":{}})",
      R"({"bindings":{}})",
      R"({"bindings":[]} x)",
      R"({"bindings":[{"chatId":"t","main":null,"attached":[]}]})",
      R"({"bindings":[{"chatId":"t","main":{"folder":"/a","isWritable":"yes"},"attached":[]}]})",
      R"({"bindings":[{"chatId":"t","main":{"folder":"/a","isWritable":true}}]})",
      R"({"bindings":[{"chat_id":"t","main":{"folder":"/a","isWritable":true},"attached":[]}]})",
      R"({"bindings":[{"chatId":"t","main":{"folder":"/a","isWritable":true},"attached":null}]})",
      R"({"bindings":[],"layoutByWindow":{"w":"Columns"}})",
      R"({"bindings":[],"columnsByWindow":{"w":"a"}})",
      R"({"bindings":[],"seatedSideByWindow":null})",
      R"([[["t",["/a"],[]]]])",
      "[]",
      "42",
      R"({"bindings":[],"bindings":[]})",
      R"({"bindings":[{"chatId":"t","chatId":"u","main":{"folder":"/a","isWritable":true},"attached":[]}]})",
  };
  for (const char* text : cases) EXPECT_FALSE(parse_persisted_lanes(text).ok()) << text;
}

TEST(ChatLanePersist, MinimalFilesRead) {
  for (const char* text : {R"({"bindings":[]})", "  {\"bindings\":[]}\n"}) {
    auto lanes = parse_persisted_lanes(text);
    ASSERT_TRUE(lanes.ok()) << text;
    EXPECT_TRUE(lanes->bindings.empty());
    EXPECT_TRUE(lanes->layouts.empty());
  }
}

TEST(ChatLanePersist, LoadUsesTheDataFolderAndFallsBackToEmpty) {
  testing::TempDir dir;
  testing::EnvGuard env;
  env.set("APPDATA", std::nullopt);
  env.set("LOCALAPPDATA", std::nullopt);
  env.set("XDG_DATA_HOME", dir.path().string());

  EXPECT_TRUE(load_chat_lane_state().bindings.empty()) << "missing file";

  const auto path = dir.path() / "Quorvex" / "ChatLanes" / "bindings.json";
  ASSERT_EQ(chat_lane_bindings_path().value(), path);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << file_with(R"(,"layoutByWindow":{"main":"columns"},"columnsByWindow":{"main":["c"]})");
  const PersistedLanes lanes = load_chat_lane_state();
  EXPECT_EQ(lanes.bindings.size(), 1u);
  EXPECT_TRUE(lanes.layouts.empty());
  EXPECT_TRUE(lanes.columns.empty());

  std::ofstream(path) << "{\"bindings\": [";
  EXPECT_TRUE(load_chat_lane_state().bindings.empty()) << "invalid file";
}

}  // namespace
}  // namespace quorvex::state

namespace quorvex::state {
namespace {

class ChatLaneWriter : public ::testing::Test {
 protected:
  ChatLaneWriter() {
    env_.set("APPDATA", std::nullopt);
    env_.set("LOCALAPPDATA", std::nullopt);
    env_.set("XDG_DATA_HOME", dir_.path().string());
  }
  std::filesystem::path file() const { return dir_.path() / "Quorvex" / "ChatLanes" / "bindings.json"; }
  std::string read_file() const {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  testing::TempDir dir_;
  testing::EnvGuard env_;
};

TEST_F(ChatLaneWriter, WritesTheIndentedDocumentAndReadsItBack) {
  PersistedLanes lanes;
  lanes.bindings["t1"] = ChatBinding{"t1", {"/src/a", true}, {{"/src/b", false}}};
  lanes.seated_side["main"] = {"b", "a"};
  lanes.seated_side["empty"] = {};
  lanes.seated_side[" "] = {"x"};
  lanes.layouts["main"] = WindowLayout::Columns;
  lanes.layouts["lonely"] = WindowLayout::Columns;
  lanes.columns["main"] = {" a ", "b", "a", "c", "d"};
  lanes.columns["lonely"] = {"a"};
  ChatLaneState state(lanes);
  persist_lane_snapshot(state);

  const std::string text = read_file();
  EXPECT_EQ(text,
            "{\n"
            "  \"bindings\": [\n"
            "    {\n"
            "      \"chatId\": \"t1\",\n"
            "      \"main\": {\n"
            "        \"folder\": \"/src/a\",\n"
            "        \"isWritable\": true\n"
            "      },\n"
            "      \"attached\": [\n"
            "        {\n"
            "          \"folder\": \"/src/b\",\n"
            "          \"isWritable\": false\n"
            "        }\n"
            "      ]\n"
            "    }\n"
            "  ],\n"
            "  \"seatedSideByWindow\": {\n"
            "    \"main\": [\n"
            "      \"a\",\n"
            "      \"b\"\n"
            "    ]\n"
            "  },\n"
            "  \"layoutByWindow\": {\n"
            "    \"main\": \"columns\"\n"
            "  },\n"
            "  \"columnsByWindow\": {\n"
            "    \"lonely\": [\n"
            "      \"a\"\n"
            "    ],\n"
            "    \"main\": [\n"
            "      \"a\",\n"
            "      \"b\",\n"
            "      \"c\"\n"
            "    ]\n"
            "  }\n"
            "}");
  const PersistedLanes back = load_chat_lane_state();
  EXPECT_EQ(back.bindings, lanes.bindings);
  EXPECT_EQ(back.layouts, (LayoutMap{{"main", WindowLayout::Columns}}));
  EXPECT_EQ(back.columns, (ColumnsMap{{"main", {"a", "b", "c"}}, {"lonely", {"a"}}}));
}

TEST_F(ChatLaneWriter, EmptyStateAndUnwritableTextLeaveNoTornFile) {
  ChatLaneState empty;
  persist_lane_snapshot(empty);
  EXPECT_EQ(read_file(),
            "{\n  \"bindings\": [],\n  \"seatedSideByWindow\": {},\n  \"layoutByWindow\": {},\n"
            "  \"columnsByWindow\": {}\n}");

  // A chat id that is not UTF-8 cannot be written: the previous file stays.
  PersistedLanes bad;
  bad.bindings["x"] = ChatBinding{"\xff", {"/a", true}, {}};
  ChatLaneState broken(bad);
  persist_lane_snapshot(broken);
  EXPECT_TRUE(parse_persisted_lanes(read_file()).ok());
  EXPECT_TRUE(load_chat_lane_state().bindings.empty());
  // No temporary files are left beside it.
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(file().parent_path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

// Many threads change the bindings and persist at once; a reader polls the
// file meanwhile. Every read parses, and the file ends equal to the final maps.
TEST_F(ChatLaneWriter, ConcurrentWritersEndWithTheNewestStateAndNeverTearTheFile) {
  ChatLaneState state;
  persist_lane_snapshot(state);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!done.load()) {
      if (!parse_persisted_lanes(read_file()).ok()) ++torn;
      ++reads;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < 8; ++i) {
        const std::string id = "t" + std::to_string(w) + "-" + std::to_string(i);
        {
          auto bindings = state.bindings.lock();
          (*bindings)->insert_or_assign(id, ChatBinding{id, {"/src/" + id, true}, {}});
        }
        {
          auto seated = state.seated_side.lock();
          (**seated)["w" + std::to_string(w)].insert(id);
        }
        persist_lane_snapshot(state);
      }
    });
  }
  for (auto& writer : writers) writer.join();
  done = true;
  reader.join();

  EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
  const PersistedLanes on_disk = load_chat_lane_state();
  const PersistedLanes in_memory = lane_snapshot(state);
  EXPECT_EQ(on_disk.bindings.size(), 32u);
  EXPECT_EQ(on_disk.bindings, in_memory.bindings);
  EXPECT_EQ(on_disk.seated_side, in_memory.seated_side);
}

}  // namespace
}  // namespace quorvex::state
