#include "lanes/chat_lane_persist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/time.h"
#include "testing/temp_dir.h"

namespace quorvex::lanes {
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
  const ports::AppPaths app{dir.path() / "Quorvex", dir.path() / "cache", dir.path() / "config", {}};

  EXPECT_TRUE(load_chat_lane_state(app).bindings.empty()) << "missing file";

  const auto path = dir.path() / "Quorvex" / "ChatLanes" / "bindings.json";
  ASSERT_EQ(chat_lane_bindings_path(app).value(), path);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << file_with(R"(,"layoutByWindow":{"main":"columns"},"columnsByWindow":{"main":["c"]})");
  const PersistedLanes lanes = load_chat_lane_state(app);
  EXPECT_EQ(lanes.bindings.size(), 1u);
  EXPECT_TRUE(lanes.layouts.empty());
  EXPECT_TRUE(lanes.columns.empty());

  std::ofstream(path) << "{\"bindings\": [";
  EXPECT_TRUE(load_chat_lane_state(app).bindings.empty()) << "invalid file";

  // Without a data folder nothing is read and every write fails with the reason.
  EXPECT_EQ(chat_lane_bindings_path(ports::AppPaths{}).error(), "environment variable not found");
  ::testing::internal::CaptureStderr();
  ChatLaneState nowhere;
  EXPECT_EQ(write_lane_file(nowhere).error(), "The chat lanes could not be saved: environment variable not found");
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace quorvex::lanes

namespace quorvex::lanes {
namespace {

class ChatLaneWriter : public ::testing::Test {
 protected:
  // The application's folders, the data folder <dir>/Quorvex.
  ports::AppPaths app() const { return {dir_.path() / "Quorvex", dir_.path() / "cache", dir_.path() / "config", {}}; }
  std::filesystem::path file() const { return dir_.path() / "Quorvex" / "ChatLanes" / "bindings.json"; }
  std::string read_file() const {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  testing::TempDir dir_;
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
  ChatLaneState state(lanes, app());
  ASSERT_TRUE(write_lane_file(state).ok());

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
  const PersistedLanes back = load_chat_lane_state(app());
  EXPECT_EQ(back.bindings, lanes.bindings);
  EXPECT_EQ(back.layouts, (LayoutMap{{"main", WindowLayout::Columns}}));
  EXPECT_EQ(back.columns, (ColumnsMap{{"main", {"a", "b", "c"}}, {"lonely", {"a"}}}));
}

TEST_F(ChatLaneWriter, EmptyStateAndUnwritableTextLeaveNoTornFile) {
  ChatLaneState empty({}, app());
  ASSERT_TRUE(write_lane_file(empty).ok());
  EXPECT_EQ(read_file(),
            "{\n  \"bindings\": [],\n  \"seatedSideByWindow\": {},\n  \"layoutByWindow\": {},\n"
            "  \"columnsByWindow\": {}\n}");

  // A chat id that is not UTF-8 cannot be written: the previous file stays.
  PersistedLanes bad;
  bad.bindings["x"] = ChatBinding{"\xff", {"/a", true}, {}};
  ChatLaneState broken(bad, app());
  Status refused = write_lane_file(broken);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("The chat lanes could not be saved"), std::string::npos) << refused.error();
  EXPECT_TRUE(parse_persisted_lanes(read_file()).ok());
  EXPECT_TRUE(load_chat_lane_state(app()).bindings.empty());
  // No temporary files are left beside it (nor beside the list of the folders agents could write).
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(file().parent_path())) {
    entries.push_back(entry.path().filename().string());
  }
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"bindings.json", "written-folders"}));
}

// Many threads change the bindings and wait for their saves at once; a reader
// polls the file meanwhile. Every read parses, and the file ends equal to the
// final maps.
TEST_F(ChatLaneWriter, ConcurrentWritersEndWithTheNewestStateAndNeverTearTheFile) {
  ChatLaneState state({}, app());
  ASSERT_TRUE(write_lane_file(state).ok());
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  std::atomic<int> failed{0};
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
        state.saves.note_change();
        if (!state.saves.wait_saved().ok()) ++failed;
      }
    });
  }
  for (auto& writer : writers) writer.join();
  done = true;
  reader.join();

  EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
  EXPECT_EQ(failed.load(), 0);
  const PersistedLanes on_disk = load_chat_lane_state(app());
  const PersistedLanes in_memory = lane_snapshot(state);
  EXPECT_EQ(on_disk.bindings.size(), 32u);
  EXPECT_EQ(on_disk.bindings, in_memory.bindings);
  EXPECT_EQ(on_disk.seated_side, in_memory.seated_side);
}

}  // namespace
}  // namespace quorvex::lanes

namespace quorvex::lanes {
namespace {

constexpr const char* kGood1 =
    R"({"chatId":"g1","main":{"folder":"/src/g1","isWritable":true},"attached":[]})";
constexpr const char* kGood2 =
    R"({"chatId":"g2","main":{"folder":"/src/g2","isWritable":false},"attached":[{"folder":"/x","isWritable":true}]})";

// A file of two good bindings and good window entries for "w1", with `extra` text where given.
std::string lane_file(const std::string& middle_binding, const std::string& seated,
                      const std::string& layouts, const std::string& columns) {
  std::string bindings =
      std::string(kGood1) + (middle_binding.empty() ? "" : "," + middle_binding) + "," + kGood2;
  return R"({"bindings":[)" + bindings + R"(],"seatedSideByWindow":{"w1":["s1"])" + seated +
         R"(},"layoutByWindow":{"w1":"columns")" + layouts + R"(},"columnsByWindow":{"w1":["c1","c2"])" +
         columns + "}}";
}

// One unreadable entry among good ones: every good one is kept and the bad one is named.
TEST(ChatLaneFileReading, KeepsEveryReadableEntryAndNamesTheOthers) {
  struct Case {
    const char* what;
    std::string text;
    const char* note;  // the start of the one note
  };
  const Case cases[] = {
      {"binding without a main folder",
       lane_file(R"({"chatId":"bad","main":null,"attached":[]})", "", "", ""),
       "bindings[1]: invalid type: null, expected struct BoundFolder"},
      {"binding of the wrong shape", lane_file("42", "", "", ""), "bindings[1]: invalid type: integer `42`"},
      {"seated entry", lane_file("", R"(,"w2":7)", "", ""),
       "`seatedSideByWindow` of window \"w2\": invalid type"},
      {"layout entry", lane_file("", "", R"(,"w2":"sideways")", ""),
       "`layoutByWindow` of window \"w2\": unknown variant `sideways`"},
      {"columns entry", lane_file("", "", "", R"(,"w2":"c1")"),
       "`columnsByWindow` of window \"w2\": invalid type"},
      {"repeated key",
       lane_file(R"({"chatId":"g1","chatId":"g1","main":{"folder":"/src/g1","isWritable":true},)"
                 R"("attached":[]})",
                 "", "", ""),
       "the file: duplicate field `chatId`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LaneFileReading reading = read_persisted_lanes(c.text);
    EXPECT_TRUE(reading.is_json);
    ASSERT_EQ(reading.left_out.size(), 1u);
    EXPECT_EQ(reading.left_out[0].rfind(c.note, 0), 0u) << reading.left_out[0];
    EXPECT_EQ(reading.lanes.bindings.size(), 2u);
    EXPECT_EQ(reading.lanes.bindings.at("g2").attached, (std::vector<BoundFolder>{{"/x", true}}));
    EXPECT_EQ(reading.lanes.seated_side, (SeatedSideMap{{"w1", {"s1"}}}));
    EXPECT_EQ(reading.lanes.layouts, (LayoutMap{{"w1", WindowLayout::Columns}}));
    EXPECT_EQ(reading.lanes.columns, (ColumnsMap{{"w1", {"c1", "c2"}}}));
  }
}

TEST(ChatLaneFileReading, WholeSectionsAndWholeFiles) {
  const LaneFileReading no_list = read_persisted_lanes(R"({"bindings":{},"seatedSideByWindow":{"w":["s"]}})");
  EXPECT_TRUE(no_list.lanes.bindings.empty());
  EXPECT_EQ(no_list.lanes.seated_side, (SeatedSideMap{{"w", {"s"}}}));
  EXPECT_EQ(no_list.left_out,
            (std::vector<std::string>{"`bindings`: invalid type: map, expected a sequence"}));

  const LaneFileReading array_form = read_persisted_lanes(R"([[["t",["/a",true],[]],["u"]],{"w":"s"}])");
  EXPECT_EQ(array_form.lanes.bindings.size(), 1u);
  EXPECT_EQ(array_form.lanes.seated_side, (SeatedSideMap{{"w", {"s"}}}));
  ASSERT_EQ(array_form.left_out.size(), 1u);
  EXPECT_EQ(array_form.left_out[0].rfind("bindings[1]: ", 0), 0u) << array_form.left_out[0];

  for (const char* text : {"", "{\"bindings\": [", "\xff\xfe", "{\"bindings\":[]} trailing"}) {
    const LaneFileReading broken = read_persisted_lanes(text);
    EXPECT_FALSE(broken.is_json) << text;
    EXPECT_TRUE(broken.lanes.bindings.empty());
    EXPECT_EQ(broken.left_out.size(), 1u);
  }
  for (const char* text : {"42", "\"bindings\"", "null"}) {
    const LaneFileReading wrong = read_persisted_lanes(text);
    EXPECT_TRUE(wrong.is_json) << text;
    EXPECT_TRUE(wrong.lanes.bindings.empty());
    ASSERT_EQ(wrong.left_out.size(), 1u);
    EXPECT_EQ(wrong.left_out[0].rfind("the file: invalid type", 0), 0u) << wrong.left_out[0];
  }

  const LaneFileReading clean = read_persisted_lanes(lane_file("", "", "", ""));
  EXPECT_TRUE(clean.left_out.empty());
  EXPECT_EQ(clean.lanes.bindings.size(), 2u);
}

class ChatLaneLoad : public ChatLaneWriter {
 protected:
  void write_raw(const std::string& text) {
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }
  // The files beside the bindings file whose names mark them as kept unreadable copies.
  std::vector<std::filesystem::path> kept_copies() const {
    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(file().parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("bindings.unreadable-", 0) == 0 && entry.path().extension() == ".json") {
        copies.push_back(entry.path());
      }
    }
    return copies;
  }
  static std::string text_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Loads and gives what was written to standard error meanwhile.
  std::pair<PersistedLanes, std::string> load_capturing() {
    ::testing::internal::CaptureStderr();
    PersistedLanes lanes = load_chat_lane_state(app());
    return {std::move(lanes), ::testing::internal::GetCapturedStderr()};
  }
};

TEST_F(ChatLaneLoad, OneBadEntryKeepsTheGoodOnesACopyAndSaysSo) {
  const std::string original =
      lane_file(R"({"chatId":"bad","main":{"folder":"/b"},"attached":[]})", "", "", "");
  write_raw(original);
  auto [lanes, err] = load_capturing();
  EXPECT_EQ(lanes.bindings.size(), 2u);
  EXPECT_EQ(lanes.columns, (ColumnsMap{{"w1", {"c1", "c2"}}}));

  const auto copies = kept_copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(text_of(copies[0]), original);
  EXPECT_NE(err.find("[desktop] chat lanes: " + file().string() + " has entries that cannot be read"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("bindings[1]: missing field `isWritable`"), std::string::npos) << err;
  EXPECT_NE(err.find(copies[0].string()), std::string::npos) << err;

  // The next save keeps the good entries and leaves the copy alone.
  ChatLaneState state(lanes, app());
  {
    auto bindings = state.bindings.lock();
    (*bindings)->insert_or_assign("n1", ChatBinding{"n1", {"/src/n1", true}, {}});
  }
  state.saves.note_change();
  ASSERT_TRUE(state.saves.wait_saved().ok());
  auto [again, quiet] = load_capturing();
  EXPECT_EQ(again.bindings.size(), 3u);
  EXPECT_EQ(again.bindings.count("g1") + again.bindings.count("g2") + again.bindings.count("n1"), 3u);
  EXPECT_EQ(quiet, "");
  ASSERT_EQ(kept_copies().size(), 1u);
  EXPECT_EQ(text_of(copies[0]), original);
}

TEST_F(ChatLaneLoad, AFileThatIsNotJsonIsCopiedAsideAndTheLanesStartEmpty) {
  const std::string original = "{\"bindings\": [\xff";
  write_raw(original);
  auto [lanes, err] = load_capturing();
  EXPECT_TRUE(lanes.bindings.empty());
  const auto copies = kept_copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(text_of(copies[0]), original);
  EXPECT_NE(err.find(file().string() + " is not JSON"), std::string::npos) << err;
  EXPECT_NE(err.find("starting without saved chat lanes"), std::string::npos) << err;
  EXPECT_NE(err.find(copies[0].string()), std::string::npos) << err;

  // A second unreadable load on the same millisecond still keeps its own copy.
  auto [second, second_err] = load_capturing();
  EXPECT_TRUE(second.bindings.empty());
  EXPECT_EQ(kept_copies().size(), 2u) << second_err;
}

TEST_F(ChatLaneLoad, ACopyWhoseNameIsTakenGetsTheNextName) {
  const std::string original = "not json";
  write_raw(original);
  // Every name a copy made in the next seconds would take first is taken already.
  const std::int64_t now = now_epoch_millis();
  for (std::int64_t ms = now; ms < now + 5000; ++ms) {
    std::ofstream(file().parent_path() / ("bindings.unreadable-" + std::to_string(ms) + ".json")) << "taken";
  }
  auto [lanes, err] = load_capturing();
  EXPECT_TRUE(lanes.bindings.empty());
  std::vector<std::filesystem::path> kept;
  for (const auto& copy : kept_copies()) {
    if (text_of(copy) == original) kept.push_back(copy);
  }
  ASSERT_EQ(kept.size(), 1u) << err;
  EXPECT_EQ(kept[0].stem().string().substr(kept[0].stem().string().rfind('-')), "-2") << kept[0];
  EXPECT_NE(err.find("The file as found is kept as " + kept[0].string()), std::string::npos) << err;
}

TEST_F(ChatLaneLoad, AMissingOrCleanFileSaysNothing) {
  auto [missing, missing_err] = load_capturing();
  EXPECT_TRUE(missing.bindings.empty());
  EXPECT_EQ(missing_err, "");
  write_raw(lane_file("", "", "", ""));
  auto [clean, clean_err] = load_capturing();
  EXPECT_EQ(clean.bindings.size(), 2u);
  EXPECT_EQ(clean_err, "");
  EXPECT_TRUE(kept_copies().empty());
}

}  // namespace
}  // namespace quorvex::lanes
