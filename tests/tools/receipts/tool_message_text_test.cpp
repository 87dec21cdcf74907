#include "tools/receipts/tool_message_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/text.h"

namespace quorvex::tools {
namespace {

// Texts of the single kinds that name themselves, so a case shows which one the message took. A result's
// "failed" flag decides failure; "none" lists the texts that give nothing and "blank" those that give blanks.
bool listed(const Json& result, const char* list, const char* text) {
  if (!result.contains(list)) return false;
  for (const Json& item : result[list]) {
    if (item == text) return true;
  }
  return false;
}

std::optional<std::string> marked(const Json& result, const char* text) {
  if (listed(result, "none", text)) return std::nullopt;
  if (listed(result, "blank", text)) return std::string(" \n ");
  return "<" + std::string(text) + ">";
}

ToolResultTexts marking_texts() {
  ToolResultTexts texts;
  texts.counts_as_failed = [](const Json& result) {
    return result.is_object() && result.value("failed", false);
  };
  texts.failure_text = [](const Json& r) { return marked(r, "failure").value_or(""); };
  texts.terminal_text_or_error = [](const Json& r) { return marked(r, "terminal-or-error").value_or(""); };
  texts.inspect_inline = [](const Json& r) { return marked(r, "inspect-inline").value_or(""); };
  texts.inspect_seats = [](const Json& r) { return marked(r, "seats"); };
  texts.deposit_blocks = [](const Json& r) { return marked(r, "bodies"); };
  texts.edit_notes = [](const Json& r) { return marked(r, "notes").value_or(""); };
  texts.edit_kind_word = [](const Json& r) { return marked(r, "kind").value_or(""); };
  texts.edit_result_header = [](std::string_view bodies, std::string_view kind, std::string_view notes) {
    return "header(" + std::string(bodies) + "," + std::string(kind) + "," + std::string(notes) + ")";
  };
  texts.file_edit_wire = [](const Json& r, const std::vector<std::string>& seated) {
    auto text = marked(r, "edit-wire");
    if (text) *text += "[" + std::to_string(seated.size()) + "]";
    return text;
  };
  texts.terminal_text = [](const Json& r, const std::vector<std::string>& seated) {
    auto text = marked(r, "terminal");
    if (text) *text += "[" + std::to_string(seated.size()) + "]";
    return text;
  };
  texts.terminal_control_text = [](const Json& r) { return marked(r, "control"); };
  texts.ask_answers = [](const Json& r) { return marked(r, "answers"); };
  return texts;
}

struct Case {
  const char* what;
  Json result;
  bool inline_bodies;
  std::string text;
};

void expect_texts(const std::vector<Case>& cases) {
  const ToolResultTexts texts = marking_texts();
  const std::vector<std::string> seated = {"a.ts", "b.ts"};
  for (const Case& c : cases) {
    EXPECT_EQ(render_tool_message_text(c.result, seated, c.inline_bodies, texts), c.text) << c.what;
  }
}

TEST(ToolMessageText, RepeatedCallsReadTheRedirect) {
  const std::string short_five =
      "you called this 5x already with the same request. Nothing will change. Find another path.";
  expect_texts({
      {"content first",
       {{"code", "duplicate_tool_call_redirect"}, {"content", " go elsewhere "}, {"error", "e"}},
       false,
       "go elsewhere"},
      {"error next", {{"wireKind", "repeated_request"}, {"content", " "}, {"error", " e "}}, false, "e"},
      {"rebuilt, short", {{"code", "duplicate_tool_call_redirect"}, {"executedCount", 5}}, false, short_five},
      {"rebuilt, with the command",
       {{"wireKind", " repeated_request "},
        {"executedCount", 3},
        {"lastCommand", "  npm test "},
        {"failed", true}},
       true,
       "you called this 3x already with the same request: `npm test`. Nothing will change. Find another "
       "path."},
      {"a count that is no count",
       {{"wireKind", "repeated_request"}, {"executedCount", -2}},
       false,
       "you called this 0x already with the same request. Nothing will change. Find another path."},
      {"a fractional count",
       {{"wireKind", "repeated_request"}, {"executedCount", 2.5}},
       false,
       "you called this 0x already with the same request. Nothing will change. Find another path."},
  });
}

TEST(ToolMessageText, FailedResultsReadTheirFailureText) {
  expect_texts({
      {"refused", {{"wireKind", "reject"}, {"failed", true}}, false, "<failure>"},
      {"inspect with seats", {{"wireKind", "inspect"}, {"failed", true}}, false, "<seats>"},
      {"inspect with blank seats",
       {{"wireKind", "inspect"}, {"failed", true}, {"blank", Json::array({"seats"})}},
       false,
       "<failure>"},
      {"inspect without seats",
       {{"wireKind", "inspect"}, {"failed", true}, {"none", Json::array({"seats"})}},
       false,
       "<failure>"},
      {"terminal", {{"wireKind", "terminal"}, {"failed", true}}, false, "<terminal-or-error>"},
      {"terminal inline", {{"wireKind", "terminal"}, {"failed", true}}, true, "<terminal-or-error>"},
      {"mcp", {{"wireKind", "mcp"}, {"failed", true}, {"content", "c"}}, false, "<failure>"},
      {"mutation", {{"wireKind", "mutation"}, {"failed", true}}, false, "<failure>"},
      {"no kind", {{"failed", true}}, false, "<failure>"},
  });
}

TEST(ToolMessageText, InlineBodiesCarryFileBodiesForInspectAndEdits) {
  expect_texts({
      {"inspect, whatever it fails", {{"wireKind", "inspect"}, {"failed", true}}, true, "<inspect-inline>"},
      {"edit with bodies", {{"wireKind", "mutation"}}, true, "header(<bodies>,<kind>,<notes>)"},
      {"edit with bodies and no notes",
       {{"wireKind", "mutation"}, {"none", Json::array({"notes"})}},
       true,
       "header(<bodies>,<kind>,)"},
      {"edit without bodies: the notes",
       {{"wireKind", "mutation"}, {"none", Json::array({"bodies"})}},
       true,
       "<notes>"},
      {"edit with blank bodies: the notes",
       {{"wireKind", "mutation"}, {"blank", Json::array({"bodies"})}},
       true,
       "<notes>"},
      {"edit with neither: the mint, no seated paths",
       {{"wireKind", "mutation"}, {"none", {"bodies", "notes"}}},
       true,
       "<edit-wire>[0]"},
      {"edit with nothing at all",
       {{"wireKind", "mutation"}, {"none", {"bodies", "notes", "edit-wire"}}},
       true,
       ""},
      {"blank mint taken as it is",
       {{"wireKind", "mutation"}, {"none", {"bodies", "notes"}}, {"blank", Json::array({"edit-wire"})}},
       true,
       " \n [0]"},
      {"a live terminal goes on", {{"wireKind", "terminal"}}, true, "<terminal>[2]"},
      {"other kinds go on", {{"wireKind", "query"}, {"content", " hits "}}, true, "hits"},
  });
}

TEST(ToolMessageText, SuccessfulResultsReadTheirKindsText) {
  expect_texts({
      {"ask", {{"wireKind", "ask"}}, false, "<answers>"},
      {"ask without answers", {{"wireKind", "ask"}, {"none", Json::array({"answers"})}}, false, ""},
      {"inspect", {{"wireKind", "inspect"}}, false, "<seats>"},
      {"inspect with blank seats", {{"wireKind", "inspect"}, {"blank", Json::array({"seats"})}}, false, ""},
      {"mutation", {{"wireKind", "mutation"}}, false, "<edit-wire>[2]"},
      {"terminal", {{"wireKind", "terminal"}}, false, "<terminal>[2]"},
      {"terminal control", {{"wireKind", "terminal_control"}}, false, "<control>"},
      {"mcp content",
       {{"wireKind", "mcp"}, {"content", "  tool said hi "}, {"displayResult", "d"}},
       false,
       "tool said hi"},
      {"mcp display", {{"wireKind", "mcp"}, {"content", " "}, {"displayResult", " shown "}}, false, "shown"},
      {"mcp nothing", {{"wireKind", "mcp"}}, false, ""},
      {"research", {{"wireKind", "research"}, {"displayResult", "r"}}, false, "r"},
      {"workspace research", {{"wireKind", "workspace_research"}, {"content", "w"}}, false, "w"},
      {"whiteboard", {{"wireKind", "whiteboard"}, {"content", 3}, {"displayResult", "x"}}, false, "x"},
      {"skill", {{"wireKind", "skill"}, {"content", "loaded"}}, false, ""},
      {"reject that did not fail", {{"wireKind", "reject"}, {"content", "c"}}, false, ""},
      {"unknown kind", {{"wireKind", "novel"}, {"content", "c"}}, false, ""},
      {"no object", Json::array({1}), false, ""},
  });
}

TEST(ToolMessageText, UnboundTextsGiveNoText) {
  const ToolResultTexts nothing;
  EXPECT_EQ(render_tool_message_text({{"wireKind", "mutation"}}, {}, true, nothing), "");
  EXPECT_EQ(render_tool_message_text({{"wireKind", "mcp"}, {"content", "c"}}, {}, false, nothing), "c");
}

}  // namespace
}  // namespace quorvex::tools
