#include "cli/cli_client.h"

#include <gtest/gtest.h>

namespace quorvex::cli {
namespace {

TEST(CliHeader, NamesTheModeAndTheFolder) {
  const struct {
    std::filesystem::path folder;
    CliMode mode;
    std::string expected;
  } cases[] = {
      {"/home/ana/shop", CliMode::Handle, "\n  Quorvex handle  shop\n  /home/ana/shop\n\n"},
      {"/home/ana/shop/", CliMode::Oneshot, "\n  Quorvex oneshot  shop\n  /home/ana/shop/\n\n"},
      {"/", CliMode::Handle, "\n  Quorvex handle  /\n  /\n\n"},
      {"/home/ana/..", CliMode::Handle, "\n  Quorvex handle  /home/ana/..\n  /home/ana/..\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cli_header_text(CliInvocation{c.folder, "go", c.mode}), c.expected) << c.folder;
  }
}

}  // namespace
}  // namespace quorvex::cli
