// The window's find in files through the test host: the folder open in the window is searched
// as it is on disk, with no index built, and only files holding the text answer, each line with
// its number and text.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/json.h"
#include "testing/file_text.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {
namespace fs = std::filesystem;

using testing::answer_error;
using testing::answer_value;
using testing::write_text;

class FindInFilesHost : public testing::HostTest {};

TEST_F(FindInFilesHost, FindsTheLinesOfTheWindowsFolder) {
  testing::TestHostProcess& host = this->host();
  EXPECT_EQ(answer_error(host.call("vantor_find_in_files", Json{{"query", "x"}})),
            "Open a workspace folder before running this command.");

  const fs::path folder = project_folder("shop");
  write_text(folder / "src/cart.ts", "// cart\nexport const total_value_cents = 1250;\n");
  write_text(folder / "lib/ledger.rb", "class Ledger\n  def sum = entries.sum(&:total_value_cents)\nend\n");
  write_text(folder / "src/total.ts", "export const total = value;\n");
  answer_value(host.call("vantor_desk_open_folder", Json{{"request", {{"folder", folder.string()}}}}));

  const Json found = answer_value(host.call("vantor_find_in_files", Json{{"query", "total_value"}}));
  EXPECT_EQ(found, Json::parse(R"json({
    "blocks": [
      {"id": "/lib/ledger.rb:2", "path": "/lib/ledger.rb", "start": 2, "end": 2,
       "preview": "def sum = entries.sum(&:total_value_cents)"},
      {"id": "/src/cart.ts:2", "path": "/src/cart.ts", "start": 2, "end": 2,
       "preview": "export const total_value_cents = 1250;"}
    ],
    "searchedFiles": 3,
    "truncated": false
  })json"));

  const Json one = answer_value(host.call("vantor_find_in_files", Json{{"query", "total"}, {"maxResults", 1}}));
  EXPECT_EQ(one["blocks"].size(), 1u);
  EXPECT_EQ(one["truncated"], true);
  // A file written after the folder was opened is found at once.
  write_text(folder / "new.txt", "TOTAL_VALUE\n");
  const Json again = answer_value(host.call("vantor_find_in_files", Json{{"query", "total_value"}}));
  EXPECT_EQ(again["blocks"].size(), 3u);

  EXPECT_EQ(answer_error(host.call("vantor_find_in_files", Json::object())),
            "command vantor_find_in_files missing required key query");
  EXPECT_EQ(answer_error(host.call("vantor_find_in_files", Json{{"query", "x"}, {"maxResults", -1}})),
            "invalid args `maxResults` for command `vantor_find_in_files`: invalid value: integer `-1`, "
            "expected u32");
}

}  // namespace
}  // namespace quorvex::commands
