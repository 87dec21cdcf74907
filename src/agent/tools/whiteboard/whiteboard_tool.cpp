#include "agent/tools/whiteboard/whiteboard_tool.h"

#include "agent/tools/whiteboard/whiteboard_arm.h"
#include "agent/tools/whiteboard/whiteboard_input.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kUserExplainWithWhiteboardAliases[] = {"user.explain_with_whiteboard",
                                                                  "explain_with_whiteboard"};

constexpr ToolDeclaration kWhiteboardTools[] = {
    {.name = "user_explain_with_whiteboard",
     .description =
         "Generate an explanation using a whiteboard that opens to the right of the chat for the user. Send 1 - 8 "
         "'scenes' describing what you'd like drawn in each. The system will draw and display them. Use when "
         "appropriate for explanation format or when requested by the user.",
     .aliases = kUserExplainWithWhiteboardAliases,
     .schema = &input_schema<WhiteboardOffer>},
};

}  // namespace

const ToolFamily& whiteboard_tool_family() {
  static const ToolFamily family{
      .kind = ToolKind::Whiteboard,
      .labels = {"whiteboard", "Whiteboard", "Whiteboard failed", "Whiteboard stopped", "Whiteboard"},
      .tools = kWhiteboardTools,
      .arm = &one_call_arm<&generate_whiteboard_scenes>,
      .needs_folder = false,
      .batching = ToolBatching::kOneCall};
  return family;
}

}  // namespace quorvex::tools
