// The CURRENT VERSIONS deposit: block members and keys, the orders, aging, keeping by path, depositing
// bodies by path, the coverage map and the fingerprints by path.

#include "agent/current_versions/deposit_entries.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_wire_text.h"
#include "agent/current_versions/deposit_block.h"
#include "agent/current_versions/deposit_coverage.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "agent/current_versions/deposit_text.h"
#include "paths/path_forms.h"

namespace quorvex::tools {
namespace {

using Paths = std::vector<std::string>;
using records::CurrentVersionsDeposit;

// The stored deposit read (the empty one for what is no object), and a deposit's stored form.
CurrentVersionsDeposit read(const Json& stored) {
  return read_current_versions_deposit(stored).value_or(CurrentVersionsDeposit());
}
Json stored(const CurrentVersionsDeposit& deposit) { return write_current_versions_deposit(deposit); }

Json ranged(const std::string& path, int start, int end, const std::string& content = "x") {
  return {{"path", path}, {"start", start}, {"end", end}, {"content", content}};
}
Json whole(const std::string& path, const std::string& content = "all") {
  return {{"path", path}, {"completeFile", true}, {"content", content}};
}

// The deposit's entries as "path:retainWakes:[key,key]".
std::vector<std::string> entry_shapes(const Json& deposit) {
  std::vector<std::string> out;
  for (const Json& entry : deposit["entries"]) {
    if (!entry.is_object()) {
      out.push_back("?");
      continue;
    }
    const auto path = entry.find("path");
    std::string shape = (path != entry.end() && path->is_string() ? path->get<std::string>() : "?") + ":" +
                        (entry.contains("retainWakes") ? entry["retainWakes"].dump() : "-") + ":[";
    bool first = true;
    for (const Json& block : entry.value("blocks", Json::array())) {
      shape += (first ? "" : ",") + current_versions_block_key(block) +
               (block.contains("content") ? "=" + block["content"].get<std::string>() : "");
      first = false;
    }
    out.push_back(shape + "]");
  }
  return out;
}

// After every store the derived members match the entries.
void expect_derived_members(const Json& deposit) {
  Json paths = Json::array();
  Json blocks = Json::array();
  for (const Json& entry : deposit["entries"]) {
    if (!entry.is_object()) continue;
    if (entry.contains("path")) paths.push_back(entry["path"]);
    for (const Json& block : entry.value("blocks", Json::array())) blocks.push_back(block);
  }
  EXPECT_EQ(deposit["paths"], paths);
  EXPECT_EQ(deposit["blocks"], blocks);
  EXPECT_FALSE(deposit.contains("renderedContent"));
}

TEST(CurrentVersionsDeposit, PathsAndBlockKeys) {
  const struct {
    std::string path;
    std::string normal;
  } paths[] = {{"  src\\app\\main.rs \t", "/src/app/main.rs"}, {"//a//b/", "/a//b/"}, {"/", ""},
               {"///", ""},                                  {"  ", ""},             {"./A/../b", "/./A/../b"}};
  for (const auto& each : paths) {
    EXPECT_EQ(paths::rooted_path_form_or_empty(each.path), each.normal) << each.path;
    EXPECT_EQ(paths::rooted_path_form_or_empty(each.normal), each.normal) << each.path;
  }

  const struct {
    Json block;
    std::string key;
  } keys[] = {
      {{{"sourceFile", "src/a.md"}, {"start", 41}}, "/src/a.md#41"},
      {{{"sourceFile", "src/a.md"}, {"start", 41}, {"completeFile", true}}, "/src/a.md"},
      {{{"sourceFile", "src/a.md"}, {"start", 0}}, "/src/a.md"},
      {{{"sourceFile", "src/a.md"}, {"start", -4}}, "/src/a.md"},
      {{{"sourceFile", "src/a.md"}}, "/src/a.md"},
      {{{"sourceFile", "src/a.md"}, {"start_line", 7}}, "/src/a.md#7"},
      {{{"sourceFile", "src/a.md"}, {"start", 2.9}}, "/src/a.md#2"},
      {{{"sourceFile", "src/a.md"}, {"start", "3"}, {"start_line", 5}}, "/src/a.md"},
      {{{"path", 5}, {"sourceFile", "src/a.md"}}, ""},
      {{{"sourceFilePath", " b\\c.ts "}, {"complete_file", true}}, "/b/c.ts"},
      {{{"path", " / "}}, ""},
      {Json("a.ts"), ""},
  };
  for (const auto& each : keys) EXPECT_EQ(current_versions_block_key(each.block), each.key) << each.block.dump();
}

TEST(CurrentVersionsDeposit, IntegersAreTruncatedAndSaturated) {
  const struct {
    Json value;
    std::optional<std::int64_t> read;
  } cases[] = {
      {2.9, 2},
      {-0.5, 0},
      {-7, -7},
      {18446744073709551615u, INT64_MAX},
      {1e300, INT64_MAX},
      {-1e300, INT64_MIN},
      {"4", std::nullopt},
      {true, std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& each : cases) EXPECT_EQ(deposit_integer(&each.value), each.read) << each.value.dump();
}

TEST(CurrentVersionsDeposit, RenderOrderAndLineOrder) {
  const Json entry = {{"blocks",
                       {{{"id", "b"}, {"start", 5}},
                        {{"id", "none"}},
                        {{"id", "a"}, {"start", 5}},
                        {{"start", 1}},
                        {{"id", "ab"}, {"start", 5}},
                        {{"id", "c"}, {"start", "2"}}}}};
  const CurrentVersionsDeposit held = read(Json{{"entries", Json::array({entry})}});
  std::vector<std::string> ids;
  for (const records::DepositBlock* block : entry_blocks_in_render_order(held.entries[0])) {
    ids.push_back(block->sealed.id.empty() ? "-" : block->sealed.id);
  }
  EXPECT_EQ(ids, (Paths{"-", "a", "ab", "b", "c", "none"}));
  EXPECT_TRUE(read(Json{{"entries", {{{"blocks", "x"}}}}}).entries[0].blocks.empty());

  std::vector<Json> blocks = {Json{{"id", "s5"}, {"start", 5}}, Json{{"id", "n1"}}, Json{{"id", "s1"}, {"start", 1}},
                              Json("x"), Json{{"id", "s1b"}, {"start", 1}}};
  sort_blocks_by_start(blocks);
  std::vector<std::string> order;
  for (const Json& block : blocks) order.push_back(block.is_object() ? block["id"].get<std::string>() : "x");
  EXPECT_EQ(order, (Paths{"n1", "x", "s1", "s1b", "s5"}));
}

TEST(CurrentVersionsDeposit, SealableSourcePaths) {
  const struct {
    std::string path;
    bool sealable;
  } cases[] = {
      {"src/a.ts", true},        {"x/Main.JAVA", true},    {"README", true},       {"docs/readme", true},
      {".env", true},            {"a/.env.example", true}, {"Dockerfile", true},   {"go.sum", true},
      {"requirements.txt", true}, {"s.graphql", true},     {"c.prisma", true},     {"h.h", true},
      {"README.md", false},      {"guide.mdx", false},     {"data/x.json", false}, {"tsconfig.jsonc", false},
      {"notes.txt", false},      {"Makefile.am", false},   {"noext", false},       {"a.rs/", false},
      {"", false},
  };
  for (const auto& each : cases) EXPECT_EQ(is_sealable_source_path(each.path), each.sealable) << each.path;
}

TEST(CurrentVersionsDeposit, AgingCountsDownAndDrops) {
  Json deposit = {{"renderedContent", "old"},
                  {"keep", 1},
                  {"entries",
                   {{{"path", "/six"}, {"retainWakes", 6}},
                    {{"path", "/two"}, {"retainWakes", 2}},
                    {{"path", "/one"}, {"retainWakes", 1}},
                    {{"path", "/zero"}, {"retainWakes", 0}},
                    {{"path", "/negative"}, {"retainWakes", -3}},
                    {{"path", "/missing"}},
                    {{"path", "/float"}, {"retainWakes", 3.0}},
                    {{"path", "/text"}, {"retainWakes", "4"}},
                    {{"path", "/huge"}, {"retainWakes", 18446744073709551615u}},
                    "not an object"}}};
  CurrentVersionsDeposit aging = read(deposit);
  age_current_versions_entries(aging);
  deposit = stored(aging);
  EXPECT_EQ(entry_shapes(deposit),
            (Paths{"/six:5:[]", "/two:1:[]", "/missing:5:[]", "/float:5:[]", "/text:5:[]", "/huge:5:[]", "?"}));
  EXPECT_EQ(deposit["keep"], 1);
  expect_derived_members(deposit);

  CurrentVersionsDeposit once = read(Json{{"entries", {{{"path", "/a"}}}}});
  for (int wake = 0; wake < 5; ++wake) age_current_versions_entries(once);
  EXPECT_EQ(entry_shapes(stored(once)), (Paths{"/a:1:[]"}));
  age_current_versions_entries(once);
  EXPECT_TRUE(stored(once)["entries"].empty());

  CurrentVersionsDeposit no_entries = read(Json{{"blocks", Json::array()}});
  age_current_versions_entries(no_entries);
  EXPECT_EQ(stored(no_entries), (Json{{"blocks", Json::array()}}));
}

TEST(CurrentVersionsDeposit, KeepingByPath) {
  const Json deposit = {{"renderedContent", "x"},
                        {"entries",
                         {{{"path", "a"}, {"blocks", {whole("a")}}},
                          {{"path", "/b"}, {"blocks", {whole("b")}}},
                          {{"path", "\\a"}, {"blocks", {whole("a", "a2")}}},
                          {{"path", 7}}}}};
  const struct {
    const char* name;
    void (*operation)(CurrentVersionsDeposit&, const Paths&);
    Paths paths;
    Paths shapes;
  } cases[] = {
      {"retain keeps every entry of a path", retain_current_versions_paths, {" /a "}, {"a:-:[/a=all]", "\\a:-:[/a=a2]"}},
      {"retain with no path empties", retain_current_versions_paths, {}, {}},
      {"retain with blanks empties", retain_current_versions_paths, {" ", "/"}, {}},
      {"keep with no path changes nothing", keep_current_versions_paths, {}, {"a:-:[/a=all]", "/b:-:[/b=all]", "\\a:-:[/a=a2]", "?:-:[]"}},
      {"keep narrows", keep_current_versions_paths, {"b"}, {"/b:-:[/b=all]"}},
      {"order takes the first entry of each path once", order_current_versions_paths, {"b", "a", "b"}, {"/b:-:[/b=all]", "a:-:[/a=all]"}},
      {"order with no path empties", order_current_versions_paths, {}, {}},
      {"order drops unknown paths", order_current_versions_paths, {"c"}, {}},
  };
  for (const auto& each : cases) {
    CurrentVersionsDeposit kept = read(deposit);
    each.operation(kept, each.paths);
    const Json held = stored(kept);
    EXPECT_EQ(entry_shapes(held), each.shapes) << each.name;
    if (each.operation == keep_current_versions_paths && each.paths.empty()) {
      EXPECT_EQ(held, deposit) << each.name;
    } else {
      expect_derived_members(held);
    }
  }
  CurrentVersionsDeposit without_entries = read(Json{{"blocks", {whole("a")}}});
  retain_current_versions_paths(without_entries, {"a"});
  EXPECT_EQ(without_entries, CurrentVersionsDeposit());
  EXPECT_EQ(stored(CurrentVersionsDeposit()).dump(), R"({"blocks":[],"entries":[],"paths":[]})");
}

TEST(CurrentVersionsDeposit, CollectsPaths) {
  EXPECT_EQ(collect_current_versions_paths(read(Json{{"paths", {" a", 3, "/", "a"}}, {"entries", {{{"path", "e"}}}}})),
            (Paths{"/a", "/a"}));
  EXPECT_EQ(collect_current_versions_paths(read(Json{{"paths", {"/"}}, {"entries", {{{"path", "e"}}, {{"path", 2}}}}})),
            (Paths{"/e"}));
  EXPECT_EQ(collect_current_versions_paths(read(Json{{"paths", {"e"}}, {"entries", {{{"path", "e"}}}}})),
            (Paths{"/e"}));
  EXPECT_TRUE(collect_current_versions_paths(read(Json{{"blocks", {whole("a")}}})).empty());
  EXPECT_EQ(read_current_versions_deposit(Json("x")), std::nullopt);
}

TEST(CurrentVersionsDeposit, DepositsBodiesByPath) {
  const Json fingerprinted = {{"path", "docs/g.md"}, {"start", 1}, {"end", 5}, {"content", "g"},
                              {"content_fingerprint", " c_1:9 "}};
  const struct {
    const char* name;
    Json deposit;
    std::vector<Json> blocks;
    Paths shapes;
  } cases[] = {
      {"ranged source bodies are never deposited", Json(nullptr), {ranged("src/a.ts", 1, 5)}, {}},
      {"ranged markdown and json bodies are", Json(nullptr),
       {ranged("docs/guide.md", 1, 5), ranged("data/x.json", 3, 4)},
       {"/docs/guide.md:6:[/docs/guide.md#1=x]", "/data/x.json:6:[/data/x.json#3=x]"}},
      {"a complete file replaces the ranged bodies", Json(nullptr),
       {ranged("a.md", 1, 5), ranged("a.md", 6, 9), whole("a.md")},
       {"/a.md:6:[/a.md=all]"}},
      {"a complete file replaces a ranged body of the same key in place",
       Json(nullptr),
       {ranged("a.md", 1, 5), Json{{"path", "a.md"}, {"start", 0}, {"end", 3}, {"content", "r0"}}, ranged("a.md", 6, 9),
        whole("a.md")},
       {"/a.md:6:[/a.md#1=x,/a.md=all,/a.md#6=x]"}},
      {"a ranged body never lands over a complete file",
       Json{{"entries", {{{"path", "/a.md"}, {"retainWakes", 2}, {"blocks", {whole("a.md")}}}}}},
       {ranged("a.md", 1, 5)},
       {"/a.md:2:[/a.md=all]"}},
      {"the same key replaces in place and resets the agings",
       Json{{"entries", {{{"path", "/a.md"}, {"retainWakes", 2}, {"old", true},
                          {"blocks", {ranged("a.md", 1, 5, "one"), ranged("a.md", 6, 9, "two")}}}}}},
       {ranged("a.md", 1, 7, "new")},
       {"/a.md:6:[/a.md#1=new,/a.md#6=two]"}},
      {"a new key is appended", Json(nullptr), {ranged("a.md", 6, 9), ranged("a.md", 1, 5)},
       {"/a.md:6:[/a.md#6=x,/a.md#1=x]"}},
      {"pathless blocks are skipped", Json(nullptr), {Json{{"path", 1}}, Json{{"content", "x"}}, Json("a.md")}, {}},
      {"a deposit that is no object starts empty", Json("broken"), {whole("b.ts")}, {"/b.ts:6:[/b.ts=all]"}},
      {"the first entry of a path takes the block",
       Json{{"entries", {{{"path", "a.md"}, {"blocks", Json::array()}}, {{"path", "/a.md"}, {"blocks", Json::array()}}}}},
       {whole("a.md")},
       {"/a.md:6:[/a.md=all]", "/a.md:-:[]"}},
  };
  for (const auto& each : cases) {
    CurrentVersionsDeposit held = read(each.deposit);
    upsert_current_versions_entries(held, read_deposit_blocks(each.blocks));
    const Json deposit = stored(held);
    EXPECT_EQ(entry_shapes(deposit), each.shapes) << each.name;
    expect_derived_members(deposit);
  }

  const Json rendered = {{"renderedContent", "old"}};
  CurrentVersionsDeposit untouched = read(rendered);
  upsert_current_versions_entries(untouched, {});
  EXPECT_EQ(stored(untouched), rendered);

  CurrentVersionsDeposit held;
  upsert_current_versions_entries(held, read_deposit_blocks({ranged("docs/g.md", 6, 9), fingerprinted}));
  const Json deposit = stored(held);
  EXPECT_EQ(deposit["entries"][0]["contentFingerprint"], "c_1:9");
  EXPECT_EQ(deposit["entries"][0]["blocks"][1], fingerprinted);  // stored as it came
}

TEST(CurrentVersionsDeposit, StoredFormIsKeptExactly) {
  const std::string r = R"({"content":"x","end":9,"path":"docs/g.md","start":6})";
  const std::string f = R"({"content":"g","content_fingerprint":" c_1:9 ","end":5,"path":"docs/g.md","start":1})";
  const std::string w = R"({"completeFile":true,"content":"all","path":"a.md"})";
  const auto written = [&](int wakes) {
    const std::string left = std::to_string(wakes);
    return R"({"blocks":[)" + r + "," + f + "," + w + R"(],"entries":[{"blocks":[)" + r + "," + f +
           R"(],"contentFingerprint":"c_1:9","path":"/docs/g.md","retainWakes":)" + left + R"(},{"blocks":[)" + w +
           R"(],"path":"/a.md","retainWakes":)" + left + R"(}],"keep":1,"paths":["/docs/g.md","/a.md"]})";
  };
  CurrentVersionsDeposit deposit = read(Json{{"keep", 1}, {"renderedContent", "old"}});
  upsert_current_versions_entries(deposit, read_deposit_blocks({Json::parse(r), Json::parse(f), Json::parse(w)}));
  EXPECT_EQ(stored(deposit).dump(), written(6));
  EXPECT_EQ(stored(read(Json::parse(written(6)))).dump(), written(6));
  age_current_versions_entries(deposit);
  EXPECT_EQ(stored(deposit).dump(), written(5));
  retain_current_versions_paths(deposit, {"a.md", "docs/g.md"});
  EXPECT_EQ(stored(deposit).dump(), written(5));
}

TEST(CurrentVersionsDeposit, CoverageMap) {
  const auto record = [](bool complete, bool contiguous, int end, Json total) {
    return Json{{"complete", complete}, {"contiguous", contiguous}, {"coveredEnd", end},
                {"covered_end_line", end}, {"totalLines", total}};
  };
  const auto entry = [](const std::string& path, Json blocks) { return Json{{"path", path}, {"blocks", blocks}}; };
  const struct {
    const char* name;
    Json deposit;
    Json coverage;
  } cases[] = {
      {"two halves of a file",
       {{"entries", {entry("a", {{{"start", 51}, {"end", 100}, {"totalLines", 100}}, {{"start", 1}, {"end", 50}}})}}},
       {{"/a", record(true, true, 100, 100)}}},
      {"an overlap breaks contiguity",
       {{"entries", {entry("a", {{{"start", 1}, {"end", 50}}, {{"start", 40}, {"end", 100}, {"total_lines", 100}}})}}},
       {{"/a", record(false, false, 100, 100)}}},
      {"a gap from line 1", {{"entries", {entry("a", {{{"start", 2}, {"end", 50}}})}}},
       {{"/a", record(false, false, 50, nullptr)}}},
      {"a complete-file block without numbers", {{"entries", {entry("a", {{{"completeFile", true}}})}}},
       {{"/a", record(true, true, 0, nullptr)}}},
      {"blocks without numbers or flags give no record", {{"entries", {entry("a", {{{"content", "x"}}})}}},
       Json::object()},
      {"the largest line count wins",
       {{"entries", {entry("a", {{{"start", 1}, {"end", 5}, {"totalLines", 9}}, {{"start", 6}, {"end", 9}, {"totalLines", 7}}})}}},
       {{"/a", record(true, true, 9, 9)}}},
      {"entries of one path are joined, the blocks' own paths ignored",
       {{"entries", {entry("a", {{{"path", "z"}, {"start", 1}, {"end", 2}}}), entry("/a", {{{"start", 3}, {"end", 4}}})}}},
       {{"/a", record(false, true, 4, nullptr)}}},
      {"top-level blocks when there are no entries",
       {{"entries", Json::array()}, {"blocks", {{{"sourceFile", "b"}, {"start", 1}, {"end", 3}, {"totalLines", 3}}}}},
       {{"/b", record(true, true, 3, 3)}}},
      {"top-level blocks are ignored beside entries",
       {{"entries", {entry(" ", {})}}, {"blocks", {{{"path", "b"}, {"completeFile", true}}}}},
       Json::object()},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(merge_current_versions_entries(read(each.deposit)), each.coverage) << each.name;
  }
}

TEST(CurrentVersionsDeposit, FingerprintsByPath) {
  using Fingerprints = std::map<std::string, std::string>;
  EXPECT_EQ(current_versions_blocks_by_path(read(Json{
                {"entries",
                 {{{"path", "a"}, {"blocks", {{{"contentFingerprint", " "}}, {{"content_fingerprint", " f1 "}}}}},
                  {{"path", "/a"}, {"blocks", {{{"contentFingerprint", "f2"}}}}},
                  {{"path", "b"}, {"blocks", {{{"contentFingerprint", 3}, {"content_fingerprint", "skipped"}}}}}}},
                {"blocks", {{{"path", "c"}, {"contentFingerprint", "f3"}}}}})),
            (Fingerprints{{"/a", "f1"}}));
  EXPECT_EQ(current_versions_blocks_by_path(read(
                Json{{"entries", {{{"path", "a"}, {"blocks", Json::array()}}}},
                     {"blocks", {{{"sourceFile", "c"}, {"contentFingerprint", "f3"}}, {{"path", "c"}, {"contentFingerprint", "f4"}}}}})),
            (Fingerprints{{"/c", "f3"}}));
  EXPECT_TRUE(current_versions_blocks_by_path(CurrentVersionsDeposit()).empty());
}

}  // namespace
}  // namespace quorvex::tools
