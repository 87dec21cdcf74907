#include "agent/tools/edit/edit_result_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "agent/core/tool_result.h"
#include "records/loose_readers.h"

namespace quorvex::tools {
namespace {

EditResultTexts edit_texts(const Json& result) { return records::read_loose_record<EditResultTexts>(result); }

TEST(EditTexts, ChangeKindIsCreateOnlyWhenEveryChangeCreates) {
  const struct {
    Json result;
    const char* kind;
  } cases[] = {
      {Json{{"completedChanges", Json::array({{{"kind", "create"}}, {{"kind", "create"}}})}}, "create"},
      {Json{{"completedChanges", Json::array({{{"kind", "create"}}, {{"kind", "edit"}}})}}, "edit"},
      {Json{{"completedChanges", Json::array()}}, "edit"},
      {Json{{"completedChanges", Json::array({{{"kind", "Create"}}})}}, "edit"},
      {Json{{"completedChanges", Json::array({{{"kind", 1}}})}}, "edit"},
      {Json{{"completedChanges", "create"}}, "edit"},
      {Json{{"completedChanges", Json::array({{{"kind", " create"}}})}}, "edit"},
      {Json{{"completedChanges", Json::array({{{"kind", "create"}}, "create"})}}, "edit"},
      {Json{{"completedChanges", Json::array({{{"kind", "create"}}, Json::array({{{"kind", "create"}}})})}}, "edit"},
      {Json{{"completedChanges", Json{{"kind", "create"}}}}, "edit"},
      {Json::object(), "edit"},
  };
  for (const auto& each : cases) EXPECT_EQ(edit_change_kind(edit_texts(each.result)), each.kind) << each.result.dump();
}

TEST(EditTexts, ExtrasListFailuresChecksAndToolchains) {
  const struct {
    Json result;
    std::string extras;
  } cases[] = {
      {Json{{"applyFailures", Json::array({{{"message", " "}, {"code", "no_match"}, {"path", " "}}})}},
       "no_match"},
      {Json{{"applyFailures", Json::array({{{"code", "no_match"}, {"path", "src/a.ts"}}})}},
       "no_match | src/a.ts"},
      {Json{{"applyFailures", Json::array({{{"message", " Exact text not found. "}, {"code", "no_match"}},
                                           Json::object(),
                                           {{"path", "b.ts"}}})}},
       "Exact text not found.\n\nb.ts"},
      {Json{{"applyFailures", "oops"}}, ""},
      {Json{{"architectureFileChecks", Json::array({{{"path", "src/app.js"},
                                                     {"kind", "node_check"},
                                                     {"label", "node check"},
                                                     {"status", "passed"}},
                                                    {{"path", " "}, {"kind", "x"}},
                                                    {{"path", "config.json"},
                                                     {"kind", "json_parse"},
                                                     {"status", "failed"},
                                                     {"detail", "unexpected end"}}})}},
       "━━━ ARCHITECTURE CHECK ━━━\nsrc/app.js — node check: passed\nconfig.json — json_parse: failed\n"
       "unexpected end"},
      {Json{{"applyFailures", Json::array({{{"code", "stale"}}})},
            {"architectureFileChecks",
             Json::array({{{"path", "a.py"}, {"kind", "python_compile"}, {"status", "failed"}}})}},
       "stale\n\n━━━ ARCHITECTURE CHECK ━━━\na.py — python_compile: failed"},
      {Json::object(), ""},
  };
  for (const auto& each : cases)
    EXPECT_EQ(render_edit_extras(edit_texts(each.result)), each.extras) << each.result.dump();

  const Json toolchains{
      {"architectureToolchains", Json::array({{{"language", "node"}, {"binaries", Json::array()}}})}};
  EXPECT_NE(render_edit_extras(edit_texts(toolchains)).find("HOST TOOLCHAIN"), std::string::npos);
}

TEST(EditTexts, EditHeadersWrapTheFileText) {
  const struct {
    const char* file;
    const char* kind;
    const char* extras;
    const char* text;
  } cases[] = {
      {"\nbody\n", "create", "", "Created Successfully. Full file represented below.\n\nbody"},
      {"body", "edit", " note ", "Edited Successfully. Full file represented below.\n\nbody\n\nnote"},
      {"body", "Create", "", "Edited Successfully. Full file represented below.\n\nbody"},
      {"  \n ", "create", " note ", "note"},
      {"", "edit", "", ""},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(edit_result_header(each.file, each.kind, each.extras), each.text)
        << each.file << "|" << each.kind;
  }
}

}  // namespace
}  // namespace quorvex::tools
