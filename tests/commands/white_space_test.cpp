#include "commands/white_space.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::commands {
namespace {

TEST(WhiteSpace, TrimsEveryKindOfWhiteSpace) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"abc", "abc"},
      {"  abc  ", "abc"},
      {"\t\n\r\v\f abc \t\n", "abc"},
      {"a b", "a b"},                                     // inner blanks stay
      {"\u00a0abc\u3000", "abc"},                         // no-break and ideographic space
      {"\u2003\u2028abc\u2029\u205f", "abc"},             // em space, line and paragraph separators
      {"\u200babc", "\u200babc"},                         // zero-width space is not white space
      {"caf\u00e9 ", "caf\u00e9"},                        // a multi-byte letter at the edge stays
      {" \u00e9", "\u00e9"},
      {"\xff abc \xff", "\xff abc \xff"},                 // broken bytes are kept
      {" \xc2", "\xc2"},                                  // truncated sequence at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(trim_white_space(c.in)), c.out) << "'" << c.in << "'";
  }
}

}  // namespace
}  // namespace quorvex::commands
