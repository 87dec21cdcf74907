#include "tools/lists/element_text_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;

std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

TEST(ElementTextForms, LinesAndQuotes) {
  EXPECT_EQ(bullet_lines({"src", ""}), (Texts{"- src", "- "}));
  EXPECT_EQ(quoted_clipped_texts({repeat("a", 200), repeat("b", 90), "  é  "}),
            (Texts{"\"" + repeat("a", 89) + "…\"", "\"" + repeat("b", 90) + "\"", "\"é\""}));
  // Characters, not bytes, are counted.
  EXPECT_EQ(quoted_clipped_texts({repeat("é", 91)}), (Texts{"\"" + repeat("é", 89) + "…\""}));
  EXPECT_EQ(json_string_literals({"say \"hi\"\nbye"}), (Texts{R"("say \"hi\"\nbye")"}));
  EXPECT_EQ(bracketed_image_labels({{"data:x", "shot.png"}}), (Texts{"[shot.png]"}));
}

TEST(ElementTextForms, CurrentVersionMarks) {
  EXPECT_EQ(mark_current_version_paths({"\\src\\a.ts", "b.ts", ""}, {"src/a.ts", ""}),
            (Texts{"\\src\\a.ts (In CURRENT VERSIONS above)", "b.ts", ""}));
}

TEST(ElementTextForms, ConsoleArguments) {
  EXPECT_EQ(console_arg_texts({Json{{"description", 4}, {"value", "text value"}},
                               Json{{"type", "number"}, {"value", 42}},
                               Json{{"description", "Object"}, {"value", "ignored"}},
                               Json{{"type", "undefined"}}, Json("loose")}),
            (Texts{"text value", "42", "Object", R"({"type":"undefined"})", R"("loose")"}));
}

TEST(ElementTextForms, JsonForms) {
  EXPECT_EQ(json_values_as_text({Json{{"b", 1}, {"a", Json::array({true})}}, Json("x")}),
            (Texts{R"({"a":[true],"b":1})", R"("x")"}));
  brain::FileCheckEntry entry{"a.py", "python_compile", "python compile", false, "SyntaxError"};
  EXPECT_EQ(file_check_results_json({entry}), (std::vector<Json>{brain::file_check_entry_json(entry)}));
  terminal::ToolchainRecord record;
  record.language = "node";
  EXPECT_EQ(toolchain_records_json({record}),
            (std::vector<Json>{terminal::toolchain_record_to_json(record)}));
  EXPECT_TRUE(bullet_lines({}).empty());
  EXPECT_TRUE(console_arg_texts({}).empty());
}

}  // namespace
}  // namespace quorvex::tools
