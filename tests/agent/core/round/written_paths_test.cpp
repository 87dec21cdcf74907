// The files a turn's tool receipts report as written.

#include "agent/core/round/written_paths.h"

#include <gtest/gtest.h>

#include <vector>

#include "records/record_json.h"

namespace quorvex::tools {
namespace {

Json parsed_paths(const char* text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : Json();
}

// A receipt whose observation is the given JSON text.
ToolReceipt observed(const char* observation) {
  ToolReceipt receipt;
  receipt.observation = parsed_paths(observation);
  return receipt;
}

TEST(WrittenPaths, OnePathOneEntrySortedLastReportWins) {
  const std::vector<ToolReceipt> receipts{
      observed(
          R"({"completed_changes":[{"path":" src/b.ts ","kind":"create"},{"path":"src/a.ts","kind":" "},{"path":5},{"kind":"create"}]})"),
      observed(R"({"completed_changes":[{"path":"src/b.ts","kind":"edit"}],"writtenPaths":["z.md",3,"  "]})"),
      observed(R"({"path":"gen/out.rs","kind":"kestrevo_write"})"),
      observed(R"({"path":"ignored.rs","kind":"terminal"})"),
      observed(R"(null)"),
      observed(R"({"completed_changes":{"path":"not a list"}})"),
  };
  EXPECT_EQ(records::to_json_value(collect_written_paths(receipts)), parsed_paths(R"([
      {"kind":"edit","path":"gen/out.rs"},
      {"kind":"edit","path":"src/a.ts"},
      {"kind":"edit","path":"src/b.ts"},
      {"kind":"edit","path":"z.md"}])"));
}

TEST(WrittenPaths, KindsArePassedOnTrimmed) {
  const std::vector<ToolReceipt> receipts{
      observed(R"({"completed_changes":[{"path":"new.txt","kind":" create "},{"path":"B.txt"}]})")};
  EXPECT_EQ(records::to_json_value(collect_written_paths(receipts)),
            parsed_paths(R"([{"kind":"edit","path":"B.txt"},{"kind":"create","path":"new.txt"}])"));
  EXPECT_EQ(records::to_json_value(collect_written_paths({})), Json::array());
}

}  // namespace
}  // namespace quorvex::tools
