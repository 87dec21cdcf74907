// The type-check flag of a `tsc` run's arguments and the output-line filter, at their edges: letter
// case, exact words, and tokens cut at the separators.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "terminal/command_intent.h"
#include "terminal/output_clipping.h"

namespace quorvex::terminal {
namespace {

TEST(TypecheckFlag, ExactWordsInAnyLetterCase) {
  using Words = std::vector<std::string_view>;
  struct Case {
    Words words;
    bool flag;
  };
  for (const Case& c : {Case{{"--Build"}, true}, Case{{"-B"}, true}, Case{{"--noEmit"}, true},
                        Case{{"-p", "x", "-b", "--watch"}, true}, Case{{"--build=true"}, false}, Case{{"-bx"}, false},
                        Case{{"-b "}, false}, Case{{" --noemit"}, false}, Case{{}, false}}) {
    EXPECT_EQ(has_tsc_build_flag(c.words), c.flag) << (c.words.empty() ? "(none)" : c.words.front());
  }
}

TEST(OutputLineFilter, IgnoredFolderComponents) {
  struct Case {
    const char* line;
    bool kept;
  };
  for (const Case& c : {Case{"loaded node_modules/pkg/index.js", false},
                        Case{"C:\\proj\\target\\debug\\app.exe", false}, Case{"Node_Modules/pkg", true},
                        Case{"(node_modules)", true}, Case{"a | node_modules", false}, Case{"see dist for it", false},
                        Case{" \t ", false}}) {
    EXPECT_EQ(keep_output_line(c.line), c.kept) << c.line;
  }
}

}  // namespace
}  // namespace quorvex::terminal
