#include "agent/tools/whiteboard/whiteboard_tool.h"

#include "agent/core/read_in_answer.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/tools/whiteboard/whiteboard_results.h"
#include "agent/core/fired_tool_call.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/whiteboard/whiteboard_arm.h"
#include "agent/tools/whiteboard/whiteboard_input.h"
#include "agent/tools/whiteboard/whiteboard_result_body.h"
#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

// What a drawn whiteboard is restated with: its title when not blank and its scene count (else the
// number of scene summaries it holds) when at least one.
struct WhiteboardRestatedArguments {
  std::string title;
  std::optional<std::int64_t> scene_count;
};

const records::RecordDescription<WhiteboardRestatedArguments>& describe(
    records::Tag<WhiteboardRestatedArguments>) {
  using R = WhiteboardRestatedArguments;
  static const auto description = records::RecordDescription<R>("WhiteboardRestatedArguments")
                                      .defaulted("title", &R::title)
                                      .omit_when_empty()
                                      .optional("sceneCount", &R::scene_count)
                                      .omit_when_absent();
  return description;
}

FiredToolCall whiteboard_restated_call(const ToolResult& result, const std::string& name) {
  const AnswerRecord<WhiteboardResultBody> body(result);
  WhiteboardRestatedArguments arguments{body->title, body->scene_count};
  if (!arguments.scene_count && body->scenes && !body->scenes->empty()) {
    arguments.scene_count = static_cast<std::int64_t>(body->scenes->size());
  }
  return {fired_canonical_name_or(name, "user_explain_with_whiteboard"),
          mint_wire_arguments(records::to_json_value(arguments)), false};
}

constexpr std::string_view kUserExplainWithWhiteboardAliases[] = {"user.explain_with_whiteboard",
                                                                  "explain_with_whiteboard"};

// Offered when the whiteboard is on, research is available and the turn is not restricted.
bool whiteboard_offered_with_whiteboard(const ToolOfferSettings& s, const ToolOfferFlags& f) {
  return s.research_gate && s.house_whiteboard && !f.restricted;
}

constexpr ToolDeclaration kWhiteboardTools[] = {
    {.name = "user_explain_with_whiteboard",
     .description =
         "Generate an explanation using a whiteboard that opens to the right of the chat for the user. Send 1 - 8 "
         "'scenes' describing what you'd like drawn in each. The system will draw and display them. Use when "
         "appropriate for explanation format or when requested by the user.",
     .aliases = kUserExplainWithWhiteboardAliases,
     .schema = &input_schema<WhiteboardInput>,
     .fills_input = &input_fills<WhiteboardInput>,
     .offered = &whiteboard_offered_with_whiteboard},
};

// A scene's receipt: its label, nothing for one that failed.
std::vector<RoundSummaryItem> whiteboard_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::NothingToReport{}};
  return note_receipt_lines(whiteboard_summary_label(*AnswerRecord<WhiteboardResultBody>(result)));
}

}  // namespace

const ToolFamily& whiteboard_tool_family() {
  static const ToolFamily family{
      .kind = ToolKind::Whiteboard,
      .labels = {"whiteboard", "Whiteboard", "Whiteboard failed", "Whiteboard stopped", "Whiteboard"},
      .tools = kWhiteboardTools,
      .arm = &one_call_arm<&generate_whiteboard_scenes>,
      .needs_folder = false,
      .batching = ToolBatching::kOneCall,
      .restated_call = &whiteboard_restated_call,
      .receipt_lines = &whiteboard_receipt_lines,
      .message_carries_content = true,
      .failure_heading = "Whiteboard failed.",
      .read_in_answer = &read_in_answer_of<WhiteboardResultBody>};
  return family;
}

}  // namespace quorvex::tools
