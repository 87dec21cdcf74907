// How the three file edit tools take arguments the model got wrong or gave loosely, through the
// dispatcher on a real bound folder: the exact texts of their refusals and failures, the texts they
// trim (paths, quotes, the insert mode) and those they keep as given (a created file's content, an
// inserted text), the spellings an edit's quote and replacement may take, and what a value of the
// wrong type stands for.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/dispatch/dispatch_round_fixture.h"
#include "records/turn_policy.h"

namespace quorvex::tools {
namespace {

using dispatch::testing::call;
using dispatch::testing::put;

constexpr const char* kCreateNeedsPathText = "files.create_new requires a non-empty path.";
constexpr const char* kInsertNeedsModeText =
    "files.prepend_or_append_to_exact_match_text requires prepend_or_append: prepend | append.";
constexpr const char* kInsertNeedsPathText =
    "files.prepend_or_append_to_exact_match_text needs a path when more than one seated file could take this "
    "insert.";
constexpr const char* kNoEditsText =
    "files.make_edits requires edits[] of {path, exact_text_to_replace, replacement_text} triples.";
constexpr const char* kEditNeedsPathText =
    "files.make_edits needs a path when more than one seated file could take this edit.";
constexpr const char* kBeforeEdit = "one\ntwo\nthree\n";

struct EditCase {
  Json arguments;
  std::string error;     // the result's error and the receipt's text; "" for a call that wrote
  std::string failure;   // the message of the one apply failure; "" for none
  std::string file;      // a.txt afterwards
};

class EditArgumentsTest : public dispatch::testing::DispatchRoundTest {
 protected:
  void SetUp() override { folder_ = bind_chat("chat-1"); }

  std::string bytes(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Runs the call on a fresh a.txt (edits need no approval in the orchestrator's coding mode) and
  // checks what came of it.
  void expect(const std::string& tool, const EditCase& c) {
    const std::string shown = tool + " " + c.arguments.dump();
    put(folder_ / "a.txt", kBeforeEdit);
    tracker_ = {};  // every call stands alone
    dispatch::testing::RoundSetup setup;
    setup.policy = records::orchestrated_window_turn_policy();
    const ToolRoundOutput out = run_round({call("e1", tool, c.arguments)}, setup);
    ASSERT_EQ(out.results.size(), 1u) << shown;
    ASSERT_EQ(out.receipts.size(), 1u) << shown;
    const Json& body = out.results[0].body;
    EXPECT_EQ(out.results[0].wire_kind, "mutation") << shown;
    if (c.error.empty()) {
      EXPECT_FALSE(body.contains("error")) << shown << " " << body.dump();
      EXPECT_FALSE(out.receipts[0].error.has_value()) << shown;
    } else {
      EXPECT_EQ(body.value("error", Json()), c.error) << shown;
      EXPECT_EQ(out.receipts[0].status, "error") << shown;
      EXPECT_EQ(out.receipts[0].result, c.error) << shown;
    }
    const Json failures = body.value("applyFailures", Json::array());
    if (c.failure.empty()) {
      EXPECT_TRUE(failures.empty()) << shown << " " << failures.dump();
    } else {
      ASSERT_EQ(failures.size(), 1u) << shown << " " << body.dump();
      EXPECT_EQ(failures[0].value("message", ""), c.failure) << shown;
    }
    EXPECT_EQ(bytes("a.txt"), c.file) << shown;
  }

  std::filesystem::path folder_;
};

TEST_F(EditArgumentsTest, ACreateTakesATrimmedPathAndTheContentAsGiven) {
  const std::vector<EditCase> cases = {
      {Json::object(), kCreateNeedsPathText, kCreateNeedsPathText, kBeforeEdit},
      {Json::array({"b.txt"}), kCreateNeedsPathText, kCreateNeedsPathText, kBeforeEdit},
      {Json("b.txt"), kCreateNeedsPathText, kCreateNeedsPathText, kBeforeEdit},
      {Json{{"path", "  \t"}, {"content", "x"}}, kCreateNeedsPathText, kCreateNeedsPathText, kBeforeEdit},
      {Json{{"path", 7}, {"content", "x"}}, kCreateNeedsPathText, kCreateNeedsPathText, kBeforeEdit},
      {Json{{"path", Json::array({"b.txt"})}, {"content", "x"}}, kCreateNeedsPathText, kCreateNeedsPathText, kBeforeEdit},
      {Json{{"file", "b.txt"}, {"content", "x"}}, kCreateNeedsPathText, kCreateNeedsPathText, kBeforeEdit},
      {Json{{"path", "a.txt"}, {"content", "x"}},
       "files.create_new: a.txt already exists, and files.create_new never replaces a file. Nothing was "
       "written. To change it, edit it with files_make_edits or files_prepend_or_append_to_exact_match_text.",
       "files.create_new: a.txt already exists, and files.create_new never replaces a file. Nothing was "
       "written. To change it, edit it with files_make_edits or files_prepend_or_append_to_exact_match_text.",
       kBeforeEdit},
  };
  for (const EditCase& c : cases) expect("files_create_new", c);

  // The path is trimmed; the content is kept as given but for its line breaks, and one that is not
  // a text creates an empty file.
  expect("files_create_new", {Json{{"path", " b.txt "}, {"content", "  x\r\ny  "}}, "", "", kBeforeEdit});
  EXPECT_EQ(bytes("b.txt"), "  x\ny  ");
  expect("files_create_new", {Json{{"path", "c.txt"}, {"content", 5}}, "", "", kBeforeEdit});
  EXPECT_TRUE(std::filesystem::exists(folder_ / "c.txt"));
  EXPECT_EQ(bytes("c.txt"), "");
  expect("files.create_new", {Json{{"path", "d.txt"}}, "", "", kBeforeEdit});
  EXPECT_EQ(bytes("d.txt"), "");
}

TEST_F(EditArgumentsTest, AnInsertTakesATrimmedModeAndQuoteAndTheTextAsGiven) {
  const std::string tool = "files_prepend_or_append_to_exact_match_text";
  const std::vector<EditCase> cases = {
      {Json::object(), kInsertNeedsModeText, kInsertNeedsModeText, kBeforeEdit},
      {Json::array(), kInsertNeedsModeText, kInsertNeedsModeText, kBeforeEdit},
      {Json{{"path", "a.txt"}, {"exact_text", "one"}, {"text", "!"}}, kInsertNeedsModeText, kInsertNeedsModeText,
       kBeforeEdit},
      {Json{{"path", "a.txt"}, {"exact_text", "one"}, {"text", "!"}, {"prepend_or_append", "before"}},
       kInsertNeedsModeText, kInsertNeedsModeText, kBeforeEdit},
      {Json{{"path", "a.txt"}, {"exact_text", "one"}, {"text", "!"}, {"prepend_or_append", true}},
       kInsertNeedsModeText, kInsertNeedsModeText, kBeforeEdit},
      {Json{{"path", "a.txt"}, {"exact_text", "one"}, {"text", "!"}, {"mode", "append"}}, kInsertNeedsModeText,
       kInsertNeedsModeText, kBeforeEdit},
      // Nothing seated: without a path no file can take the insert.
      {Json{{"exact_text", "one"}, {"text", "!"}, {"prepend_or_append", "append"}}, kInsertNeedsPathText,
       kInsertNeedsPathText, kBeforeEdit},
      {Json{{"path", 3}, {"exact_text", "one"}, {"text", "!"}, {"prepend_or_append", "append"}},
       kInsertNeedsPathText, kInsertNeedsPathText, kBeforeEdit},
      // The mode and the quote are trimmed, the mode's letter case is free, the text is kept.
      {Json{{"path", " a.txt "}, {"exact_text", "  two \n"}, {"text", " 2 "}, {"prepend_or_append", " APPEND "}},
       "", "", "one\ntwo 2 \nthree\n"},
      {Json{{"path", "a.txt"}, {"exact_text", "two"}, {"text", "> "}, {"prepend_or_append", "Prepend"},
            {"occurrence", "1"}},
       "", "", "one\n> two\nthree\n"},
      {Json{{"path", "a.txt"}, {"exact_text", "two"}, {"text", "\r\n2"}, {"prepend_or_append", "append"},
            {"occurrence", 1}},
       "", "", "one\ntwo\n2\nthree\n"},
  };
  for (const EditCase& c : cases) expect(tool, c);
}

TEST_F(EditArgumentsTest, AnEditTakesItsListOrItsOwnMembers) {
  const std::vector<EditCase> cases = {
      {Json::object(), kNoEditsText, kNoEditsText, kBeforeEdit},
      {Json::array(), kNoEditsText, kNoEditsText, kBeforeEdit},
      {Json("edits"), kNoEditsText, kNoEditsText, kBeforeEdit},
      {Json{{"edits", Json::array()}}, kNoEditsText, kNoEditsText, kBeforeEdit},
      {Json{{"edits", "[{\"path\":\"a.txt\"}]"}}, kNoEditsText, kNoEditsText, kBeforeEdit},
      {Json{{"edits", nullptr}, {"replacement_text", "x"}}, kNoEditsText, kNoEditsText, kBeforeEdit},
      // An item of the list always counts; nothing seated, an item without a path names no file.
      {Json{{"edits", Json::array({5})}}, kEditNeedsPathText, kEditNeedsPathText, kBeforeEdit},
      {Json{{"edits", Json::array({Json{{"exact_text_to_replace", "one"}, {"replacement_text", "1"}}})}},
       kEditNeedsPathText, kEditNeedsPathText, kBeforeEdit},
      // The call's own path stands for the items that name none.
      {Json{{"path", "a.txt"},
            {"edits", Json::array({Json{{"exact_text_to_replace", "one"}, {"replacement_text", "1"}}})}},
       "", "", "1\ntwo\nthree\n"},
      // No list: the call's own members are the one edit, in any of the quote's spellings.
      {Json{{"path", "a.txt"}, {"find", "one"}, {"replace", "1"}}, "", "", "1\ntwo\nthree\n"},
      {Json{{"path", "a.txt"}, {"exact_text", "two"}, {"replacement_text", "2"}}, "", "", "one\n2\nthree\n"},
      // The first non-blank spelling wins; quotes and replacements are trimmed.
      {Json{{"edits", Json::array({Json{{"path", " a.txt "},
                                        {"exact_text_to_replace", " "},
                                        {"exact_text", 4},
                                        {"find", "  three\n"},
                                        {"replacement_text", ""},
                                        {"replace", " 3 "}}})}},
       "", "", "one\ntwo\n3\n"},
      {Json{{"edits", Json::array({Json{{"path", "a.txt"},
                                        {"exact_text_to_replace", "o"},
                                        {"replacement_text", "0"},
                                        {"occurrence", " ALL "}}})}},
       "", "", "0ne\ntw0\nthree\n"},
      {Json{{"edits", Json::array({Json{{"path", "a.txt"},
                                        {"exact_text_to_replace", "o"},
                                        {"replacement_text", "0"},
                                        {"occurrence", 2}}})}},
       "", "", "one\ntw0\nthree\n"},
  };
  for (const EditCase& c : cases) expect("files_make_edits", c);
}

}  // namespace
}  // namespace quorvex::tools
