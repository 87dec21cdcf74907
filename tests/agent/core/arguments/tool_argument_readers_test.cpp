#include "agent/core/arguments/tool_argument_readers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/tool_result.h"
#include "records/description.h"
#include "records/loose_readers.h"
#include "agent/receipts/tool_result_checks.h"

namespace quorvex::tools {
namespace {

using Paths = std::vector<std::string>;

// Arguments read with the loose readers as the tools read them: `session_id`, else `sessionId`; `n`.
struct LooseArguments {
  std::string session_id;
  std::string camel_session_id;
  std::optional<std::int64_t> n;
};

const records::RecordDescription<LooseArguments>& describe(records::Tag<LooseArguments>) {
  using R = LooseArguments;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("LooseArguments")
          .field("session_id", &R::session_id, Presence::kDefaulted, read_session_id_or_empty)
          .field("sessionId", &R::camel_session_id, Presence::kDefaulted, read_session_id_or_empty)
          .field("n", &R::n, Presence::kDefaulted, read_loose_integer_or_none);
  return description;
}

std::string session_id_of(const Json& arguments) {
  LooseArguments read = records::read_loose_record<LooseArguments>(arguments);
  return read.session_id.empty() ? read.camel_session_id : read.session_id;
}

std::optional<std::int64_t> number_of(const Json& object) {
  return records::read_loose_record<LooseArguments>(object).n;
}

TEST(ToolArgumentReaders, StringFieldsAreTrimmedTextsOnly) {
  const Json object = {{"a", "  x \u00a0"}, {"n", 3}, {"b", true}, {"o", Json::object()}, {"e", " "}};
  EXPECT_EQ(string_member(object, "a"), "x");
  for (const char* key : {"n", "b", "o", "e", "missing"})
    EXPECT_EQ(string_member(object, key), "");
  EXPECT_EQ(string_member(Json::array({"a"}), "a"), "");
  EXPECT_EQ(string_member(Json(), "a"), "");
  const Json padded = {{"a", " text "}, {"n", 4}};
  EXPECT_EQ(string_member(padded, "a"), "text");
  EXPECT_EQ(string_member(padded, "n"), "");
  EXPECT_EQ(string_member(padded, "missing"), "");
  EXPECT_EQ(string_member(Json::array(), "a"), "");
}

TEST(ToolArgumentReaders, ReadPathsComeFromTheArgumentsBeforeTheResult) {
  const Json blocks_result = {
      {"paths", {" src/a.ts", 4}},
      {"blocks", {{{"path", "src/b.ts"}}, {{"path", "src/b.ts"}}, {{"nopath", 1}}, "x"}}};
  struct Case {
    Json arguments;
    Json result;
    Paths paths;
  };
  const Case cases[] = {
      {{{"paths", {" ", ""}}, {"path", " lib/x.rs "}}, blocks_result, {"lib/x.rs"}},
      {{{"paths", {"a", " a", "b"}}, {"path", "c"}}, blocks_result, {"a", "b"}},
      {Json::object(), blocks_result, {"src/a.ts", "src/b.ts"}},
      {Json::object(), {{"blocks", {{{"path", "same"}}, {{"path", " same "}}}}}, {"same"}},
      {{{"path", 12}}, Json::object(), {}},
      {Json(), Json(), {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_read_paths(c.arguments, c.result), c.paths) << c.arguments.dump();
}

TEST(ToolArgumentReaders, EditPathsAreThePathThenEachEditsPath) {
  EXPECT_EQ(parse_edit_paths(
                {{"path", " a.ts"}, {"edits", {{{"path", "b.ts"}}, {{"path", "a.ts"}}, {{"x", 1}}, 3}}}),
            (Paths{"a.ts", "b.ts"}));
  EXPECT_EQ(parse_edit_paths({{"edits", "x"}}), Paths{});
}

TEST(ToolArgumentReaders, MutationPathsDropRootsAndEditableBlockIds) {
  const Json arguments = {
      {"path", "/"},
      {"edits",
       {{{"path", "editable_block_id_12"}},
        {{"path", " editable_block.ts "}},
        {{"path", "src/a.ts"}},
        {{"path", 9}}}},
      {"files", {"src/b.ts", {{"path", "src/c.ts"}}, {{"path", "src/a.ts"}}, {{"name", "d"}}, 5, " "}},
  };
  EXPECT_EQ(parse_edit_file_paths(arguments),
            (Paths{"editable_block.ts", "src/a.ts", "src/b.ts", "src/c.ts"}));

  Paths paths;
  for (const char* path : {" x ", "x", "/", "", "editable_block_id_", "editable_block_i", " /a "}) {
    push_distinct_edit_path(paths, path);
  }
  EXPECT_EQ(paths, (Paths{"x", "editable_block_i", "/a"}));
}

TEST(ToolArgumentReaders, SessionIdsReadFromTextsAndNumbers) {
  struct Case {
    Json arguments;
    const char* id;
  };
  const Case cases[] = {
      {{{"session_id", 42}}, "42"},
      {{{"session_id", -7}}, "-7"},
      {{{"session_id", 2.9}}, "2"},
      {{{"session_id", -2.9}}, "-2"},
      {{{"session_id", 1e30}}, "9223372036854775807"},
      {{{"session_id", std::numeric_limits<std::uint64_t>::max()}}, "18446744073709551615"},
      {{{"session_id", "  desktoppty_3 "}}, "desktoppty_3"},
      {{{"session_id", "  "}, {"sessionId", "desktoppty_4"}}, "desktoppty_4"},
      {{{"session_id", true}, {"sessionId", 5}}, "5"},
      {{{"sessionId", Json::array({1})}}, ""},
      {Json::object(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(session_id_of(c.arguments), c.id) << c.arguments.dump();
}

TEST(ToolArgumentReaders, NumberArgumentsAcceptNumbersAndPlainDecimalTexts) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    Json value;
    std::optional<std::int64_t> number;
  };
  const Case cases[] = {
      {3, 3},
      {3.99, 3},
      {-3.99, -3},
      {1e300, kMax},
      {-1e300, kMin},
      {std::numeric_limits<std::uint64_t>::max(), kMax},
      {" +42 ", 42},
      {"-17", -17},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"12a", std::nullopt},
      {"+-1", std::nullopt},
      {"1 2", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {true, std::nullopt},
      {Json(), std::nullopt},
      {Json::array({1}), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number_of(Json{{"n", c.value}}), c.number) << c.value.dump();
  }
  EXPECT_EQ(number_of(Json{{"m", 1}}), std::nullopt);
  EXPECT_EQ(number_of(Json::array()), std::nullopt);
}

TEST(ToolArgumentReaders, NumberArgumentsAsTheBrowserDelayReadsThem) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    Json value;
    std::optional<std::int64_t> number;
  };
  const std::vector<Case> cases = {
      {Json(3), 3},
      {Json(3.99), 3},
      {Json(-3.99), -3},
      {Json(1e300), kMax},
      {Json(-1e300), kMin},
      {Json(18446744073709551615u), kMax},
      {Json(" +12 "), 12},
      {Json("-7"), -7},
      {Json("-9223372036854775808"), kMin},
      {Json("9223372036854775808"), std::nullopt},
      {Json("+"), std::nullopt},
      {Json("-"), std::nullopt},
      {Json(""), std::nullopt},
      {Json("12a"), std::nullopt},
      {Json("1.0"), std::nullopt},
      {Json(true), std::nullopt},
      {Json(nullptr), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number_of(Json{{"n", c.value}}), c.number) << c.value.dump();
  }
  EXPECT_EQ(number_of(Json{{"m", 1}}), std::nullopt);
  EXPECT_EQ(number_of(Json::array({1})), std::nullopt);
}

TEST(ToolArgumentReaders, DistinctPathsOfNotes) {
  struct Case {
    std::vector<PathNote> notes;
    Paths paths;
  };
  const Case cases[] = {
      {{{{}, "checked"}, {{}, "also checked"}}, {""}},
      {{{{"a.ts", "b.ts"}, "  "}, {{"c.ts"}, "ok"}}, {"c.ts"}},
      {{{{" a.ts", "", "b.ts"}, "x"}, {{"b.ts", "a.ts "}, "y"}, {{}, "z"}}, {"a.ts", "b.ts", ""}},
      {{{{" "}, "only blank paths"}}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(collect_distinct_paths(c.notes), c.paths);
}

TEST(ToolArgumentReaders, ReseatPathsOnlyAfterASuccessfulQuery) {
  struct Case {
    std::vector<Json> results;
    bool reseats;
  };
  const Case cases[] = {
      {{Json{{"wireKind", "inspect"}}, Json{{"wireKind", " query "}, {"error", "  "}}}, true},
      {{Json{{"wireKind", "query"}}}, true},
      {{Json{{"wireKind", "query"}, {"error", "index missing"}}}, false},
      {{Json{{"wireKind", "Query"}}}, false},
      {{}, false},
      {{Json::array({"wireKind", "query"})}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_answered_query(tool_results_from_json(c.results)), c.reseats) << Json(c.results).dump();
  }
}

}  // namespace
}  // namespace quorvex::tools
