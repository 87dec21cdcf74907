// The stored form of a CURRENT VERSIONS deposit that holds what other producers wrote: blocks and entries
// not in the deposit's own forms, members of its own and lists not derived from its entries. Each operation
// keeps every byte it does not change.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/current_versions/deposit_coverage.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "agent/current_versions/deposit_text.h"
#include "records/record_json.h"

namespace quorvex::tools {
namespace {

using records::CurrentVersionsDeposit;

const std::string kForeignBlock = R"({"content":"a\r\nb","end":2,"lane":"full","path":"docs/g.md","start":1})";
const std::string kSealedBlock =
    R"({"completeFile":true,"content":"k","contentFingerprint":"c_9:1","id":"/k.md","path":"/k.md"})";
const std::string kNewBlock = R"({"completeFile":true,"content":"new","path":"x.md"})";
const std::string kFirstEntry = R"({"blocks":[)" + kForeignBlock + "," + kSealedBlock +
                                R"(],"note":"kept","path":"/docs/g.md","retainWakes":3})";
const std::string kStored = R"({"blocks":[{"content":"x","end":2,"path":"docs/g.md","start":1}],"entries":[)" +
                            kFirstEntry + R"(,7,{"blocks":[],"path":"x.md","retainWakes":2.5}],"keep":{"a":[1,2]},)" +
                            R"("paths":["/docs/g.md"],"renderedContent":"old"})";

const std::string kForeignSection = "###### FILE\nlines: 1-2\nsourceFile: /docs/g.md\n```md\na\nb\n```\n###### END FILE";
const std::string kSealedSection =
    "###### FILE\nlines: (FULL FILE REPRESENTED)\nsourceFile: /k.md\n```md\nk\n```\n###### END FILE";

TEST(DepositStoredForm, OperationsKeepWhatTheyDoNotChange) {
  const struct {
    const char* name;
    void (*change)(CurrentVersionsDeposit&);
    std::string stored;
  } cases[] = {
      {"a list without a usable path keeps everything", [](CurrentVersionsDeposit& deposit) { keep_current_versions_paths(deposit, {" "}); },
       kStored},
      {"aging rewrites only the agings and the derived lists",
       [](CurrentVersionsDeposit& deposit) { age_current_versions_entries(deposit); },
       R"({"blocks":[)" + kForeignBlock + "," + kSealedBlock + R"(],"entries":[{"blocks":[)" + kForeignBlock + "," +
           kSealedBlock + R"(],"note":"kept","path":"/docs/g.md","retainWakes":2},7,)" +
           R"({"blocks":[],"path":"x.md","retainWakes":5}],"keep":{"a":[1,2]},"paths":["/docs/g.md","x.md"]})"},
      {"depositing rewrites only the touched entry",
       [](CurrentVersionsDeposit& deposit) {
         upsert_current_versions_entries(deposit, {read_deposit_block(Json::parse(kNewBlock))});
       },
       R"({"blocks":[)" + kForeignBlock + "," + kSealedBlock + "," + kNewBlock + R"(],"entries":[)" + kFirstEntry +
           R"(,7,{"blocks":[)" + kNewBlock + R"(],"path":"/x.md","retainWakes":6}],"keep":{"a":[1,2]},)" +
           R"("paths":["/docs/g.md","/x.md"]})"},
  };
  for (const auto& each : cases) {
    std::optional<CurrentVersionsDeposit> deposit = read_current_versions_deposit(Json::parse(kStored));
    ASSERT_TRUE(deposit) << each.name;
    each.change(*deposit);
    EXPECT_EQ(write_current_versions_deposit(*deposit).dump(), each.stored) << each.name;
  }
}

TEST(DepositStoredForm, ReadingsOfAStoredDeposit) {
  const std::optional<CurrentVersionsDeposit> read = read_current_versions_deposit(Json::parse(kStored));
  ASSERT_TRUE(read);
  const CurrentVersionsDeposit& deposit = *read;
  EXPECT_EQ(collect_current_versions_paths(deposit), std::vector<std::string>{"/docs/g.md"});
  EXPECT_EQ(render_current_versions_text(deposit),
            std::string(kCurrentVersionsTitle) + "\n" + kForeignSection + "\n\n" + kSealedSection);
  EXPECT_EQ(merge_current_versions_entries(deposit).dump(),
            R"({"/docs/g.md":{"complete":true,"contiguous":true,"coveredEnd":2,"covered_end_line":2,"totalLines":null}})");
  EXPECT_EQ(Json(current_versions_blocks_by_path(deposit)).dump(), R"({"/docs/g.md":"c_9:1"})");
  EXPECT_EQ(measure_current_versions_entries(deposit),
            (std::vector<CurrentVersionsEntryMeasure>{
                {"/docs/g.md", kForeignSection.size() + kSealedSection.size(), 3}, {"/x.md", 0, 6}}));
}

TEST(DepositStoredForm, ReadingAndWritingAgainKeepsTheBytes) {
  const std::string held = R"({"blocks":[)" + kSealedBlock + R"(],"entries":[{"blocks":[)" + kSealedBlock +
                           R"(],"contentFingerprint":"c_9:1","path":"/k.md","retainWakes":6}],"paths":["/k.md"]})";
  const std::string huge_end =
      R"({"blocks":[],"entries":[{"blocks":[{"completeFile":false,"content":"x","end":9007199254740993,)"
      R"("id":"/a.md#1","path":"/a.md","start":1}],"path":"/a.md","retainWakes":6}],"paths":["/a.md"]})";
  const struct {
    const char* name;
    std::string stored;
  } cases[] = {
      {"the empty deposit", R"({"blocks":[],"entries":[],"paths":[]})"},
      {"no lists at all", "{}"},
      {"entries that are no list", R"({"entries":"x","keep":true,"paths":[]})"},
      {"a deposit as the deposit writes it", held},
      {"what other producers wrote", kStored},
      {"a line number past exact doubles", huge_end},
      {"derived lists in another order",
       R"({"blocks":[{"b":2},{"a":1}],"entries":[{"blocks":[{"a":1},{"b":2}],"path":"/x","retainWakes":1}],"paths":["/x"]})"},
      {"a block whose numbers or fingerprint the sealed form would write otherwise",
       R"({"blocks":[],"entries":[{"blocks":[{"completeFile":false,"content":"x","id":"/a.md#2","path":"/a.md","start":2.0},)"
       R"({"completeFile":true,"content":"y","contentFingerprint":"","id":"/b.md","path":"/b.md"},)"
       R"({"completeFile":true,"content":"z","id":"/c.md","path":"/c.md","seen":1}],"path":"/a.md","retainWakes":6}],"paths":["/a.md"]})"},
      {"blocks of other spellings",
       R"({"blocks":[],"entries":[{"blocks":[{"complete_file":true,"sourceFile":"a.md","text":"t\r\n"},)"
       R"({"completeFile":true,"content":"c","contentFingerprint":" f ","id":"/b.md","path":"/b.md"},)"
       R"({"completeFile":true,"content":"c","id":"/c.md","path":"c.md"}],"path":"/a.md","retainWakes":6}],"paths":[]})"},
  };
  for (const auto& each : cases) {
    const std::optional<CurrentVersionsDeposit> deposit = read_current_versions_deposit(Json::parse(each.stored));
    ASSERT_TRUE(deposit) << each.name;
    EXPECT_EQ(write_current_versions_deposit(*deposit).dump(), each.stored) << each.name;
  }
  EXPECT_EQ(read_current_versions_deposit(Json::array()), std::nullopt);
  EXPECT_EQ(read_current_versions_deposit(std::optional<Json>()), std::nullopt);
  EXPECT_EQ(write_current_versions_deposit(std::optional<CurrentVersionsDeposit>()), std::nullopt);
}

TEST(DepositStoredForm, WhatIsHeldTypedAndWhatKeepsItsText) {
  const std::optional<CurrentVersionsDeposit> deposit = read_current_versions_deposit(Json::parse(kStored));
  ASSERT_TRUE(deposit);
  ASSERT_EQ(deposit->entries.size(), 3u);
  const records::DepositEntry& first = deposit->entries[0];
  EXPECT_EQ(first.path, "/docs/g.md");
  EXPECT_EQ(first.retain_wakes, 3);
  EXPECT_EQ(first.written, kFirstEntry);  // its own "note" is kept
  ASSERT_EQ(first.blocks.size(), 2u);
  EXPECT_EQ(first.blocks[0].written, kForeignBlock);
  EXPECT_EQ(first.blocks[0].sealed.content, "a\nb");
  EXPECT_EQ(first.blocks[0].key, "/docs/g.md#1");
  const records::SealedBlock sealed{"/k.md", "/k.md", "k", true, std::nullopt, std::nullopt, std::nullopt, "c_9:1"};
  EXPECT_EQ(first.blocks[1].sealed, sealed);
  EXPECT_EQ(first.blocks[1].written, "");
  EXPECT_FALSE(deposit->entries[1].is_object);
  EXPECT_EQ(deposit->entries[2].retain_wakes, std::nullopt);
  EXPECT_FALSE(deposit->derived_lists);
  EXPECT_EQ(deposit->listed_paths, std::vector<std::string>{"/docs/g.md"});

  const std::optional<CurrentVersionsDeposit> written_by_the_deposit = read_current_versions_deposit(
      Json{{"blocks", {Json::parse(kSealedBlock)}},
           {"entries", {{{"blocks", {Json::parse(kSealedBlock)}}, {"path", "/k.md"}, {"retainWakes", 6}}}},
           {"paths", {"/k.md"}}});
  ASSERT_TRUE(written_by_the_deposit);
  EXPECT_TRUE(written_by_the_deposit->derived_lists);
  EXPECT_EQ(written_by_the_deposit->other_members, "");
  EXPECT_EQ(written_by_the_deposit->entries[0].written, "");
  EXPECT_EQ(written_by_the_deposit->entries[0].blocks[0].written, "");
}

// A block the seal made is held in the turn as the record its sealed form reads back into, whatever it
// holds: held typed when that form reads back as it is, else beside its text, and written the same.
TEST(DepositStoredForm, ASealedBlockIsHeldAsItsSealedFormReadsBack) {
  using records::SealedBlock;
  constexpr std::int64_t kPastExact = (std::int64_t{1} << 53) + 1;
  const struct {
    const char* what;
    SealedBlock block;
    bool typed;  // held without its text
  } cases[] = {
      {"a whole file", {"/a.ts", "/a.ts", "one\ntwo", true, 1, 2, 2, "c_1:7"}, true},
      {"a range past line 1", {"/a.md#3", "/a.md", "three", false, 3, 3, 9, ""}, true},
      {"a range from line 1", {"/a.md#1", "/a.md", "one", false, 1, 1, std::nullopt, ""}, true},
      {"a range named by its path alone", {"/a.md", "/a.md", "one", false, 1, 1, std::nullopt, ""}, false},
      {"a range without a start", {"/a.md", "/a.md", "x", false, std::nullopt, std::nullopt, 4, ""}, true},
      {"no id", {"", "/a.ts", "x", true}, false},
      {"an id of another path", {"/b.ts", "/a.ts", "x", true}, false},
      {"a path not in its normal form", {"a.ts", "a.ts", "x", true}, false},
      {"no path", {"", "", "x", true}, false},
      {"a carriage return and line feed", {"/a.ts", "/a.ts", "a\r\nb", true}, false},
      {"a count past what reads back exactly", {"/a.ts", "/a.ts", "x", true, 1, kPastExact, kPastExact}, false},
      {"a fingerprint with spaces around it", {"/a.ts", "/a.ts", "x", true, 1, 1, 1, " c_1:1 "}, false},
  };
  for (const auto& each : cases) {
    const records::DepositBlock held = deposit_block_of(each.block);
    const Json form = records::to_json_value(each.block);
    EXPECT_EQ(held, read_deposit_block(form)) << each.what;
    EXPECT_EQ(held.written.empty(), each.typed) << each.what;
    EXPECT_EQ(write_deposit_block(held), form) << each.what;
  }
}

}  // namespace
}  // namespace quorvex::tools
