#include "agent/tools/whiteboard/whiteboard_tool.h"

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/whiteboard/whiteboard_results.h"
#include "agent/core/fired_tool_call.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/whiteboard/whiteboard_arm.h"
#include "agent/tools/whiteboard/whiteboard_input.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

FiredToolCall whiteboard_restated_call(const ToolResult& result, const std::string& name) {
  Json arguments = Json::object();
  if (std::string title = trimmed(result.text("title")); !title.empty()) arguments["title"] = title;
  const Json* count = result.member("sceneCount");
  if (count != nullptr && count->is_number_integer() && count->get<std::int64_t>() > 0) {
    arguments["sceneCount"] = count->get<std::int64_t>();
  } else if (const Json* scenes = result.member("scenes");
             scenes != nullptr && scenes->is_array() && !scenes->empty()) {
    arguments["sceneCount"] = scenes->size();
  }
  return {fired_canonical_name_or(name, "user_explain_with_whiteboard"), mint_wire_arguments(arguments), false};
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
     .offered = &whiteboard_offered_with_whiteboard},
};

// A scene's receipt: its label, nothing for one that failed.
std::vector<RoundSummaryItem> whiteboard_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::NothingToReport{}};
  return note_receipt_lines(whiteboard_summary_label(result_record<WhiteboardResultBody>(result)));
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
      .failure_heading = "Whiteboard failed."};
  return family;
}

}  // namespace quorvex::tools
