#include "agent/tools/whiteboard/whiteboard_arm.h"

#include <optional>
#include <string>
#include <utility>

#include "http/http_status.h"
#include "records/replies/scene_script_reply.h"
#include "support/text.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/tools/whiteboard/whiteboard_input.h"
#include "agent/tools/whiteboard/whiteboard_observation.h"
#include "agent/tools/whiteboard/whiteboard_scene_service.h"
#include "agent/tools/whiteboard/whiteboard_scenes.h"
#include "agent/core/arguments/tool_input.h"
#include "records/record_json.h"

namespace quorvex::tools {

using tools::ToolCall;
using tools::ToolRoundOutput;
using tools::WhiteboardOutcome;

namespace {

constexpr std::string_view kNoKey = "OpenRouter key is required for explain_with_whiteboard.";
constexpr std::string_view kNoSceneScript = "Whiteboard service returned no sceneScript.";
constexpr std::string_view kUndrawable =
    "Whiteboard scene generation did not produce a drawable scene. Try a simpler visual explanation with abstract "
    "shapes, labels, and non-photorealistic diagrams.";

void push_failure(ToolRoundOutput& output, const ToolCall& call, WhiteboardOutcome outcome, std::string error) {
  outcome.error = error;
  tools::push_tool_error_receipt(output, call, tools::whiteboard_tool_result(call, outcome), error);
}

// The first scene script field present; none when none is.
const std::optional<Json>& scene_script_of(const records::DrawScenesReply& reply) {
  if (reply.scene_script) return reply.scene_script;
  if (reply.scene_script_camel) return reply.scene_script_camel;
  return reply.scene;
}

std::size_t scene_count_of(const records::DrawScenesReply& reply, std::size_t requested) {
  const std::optional<std::int64_t>& count = reply.scene_count ? reply.scene_count : reply.scene_count_camel;
  return count && *count > 0 ? static_cast<std::size_t>(*count) : requested;
}

std::string failure_text(int status, const records::DrawScenesReply& reply) {
  if (std::string error = trimmed(reply.error); !error.empty()) return error;
  return "Whiteboard scene generation failed (" + std::to_string(status) + " " +
         std::string(http::http_reason_phrase(status)) + ").";
}

}  // namespace

runtime::Task<void> generate_whiteboard_scenes(tools::ToolRound& round, const ToolCall& call, ToolRoundOutput& output) {
  const std::string key = trimmed(round.turn.api_key);
  if (key.empty()) {
    push_failure(output, call, {}, std::string(kNoKey));
    co_return;
  }
  const WhiteboardInput input = read_tool_input_or_empty<WhiteboardInput>(call.arguments);
  Result<std::vector<WhiteboardScene>> checked = checked_whiteboard_scenes(input);
  if (!checked.ok()) {
    push_failure(output, call, {}, checked.error());
    co_return;
  }
  const Json request = records::to_json_value(WhiteboardScenePlan{*checked});
  const std::string& title = input.title;
  const std::size_t requested = checked->size();
  WhiteboardOutcome outcome{title, *checked, requested, "", std::nullopt};

  Result<std::string> address = tools::whiteboard_service_address(round.host.services.whiteboard_url);
  if (!address.ok()) {
    push_failure(output, call, std::move(outcome), address.error());
    co_return;
  }
  tools::WhiteboardServiceRequest post;
  post.service_url = std::move(address).value();
  post.scene_body = tools::WhiteboardSceneBody{key, *checked};
  auto send = [post = std::move(post)] { return tools::post_whiteboard_scenes(post); };
  Result<tools::WhiteboardServiceAnswer> answer = co_await round.host.runtime.run_blocking(std::move(send));
  if (!answer.ok()) {
    push_failure(output, call, std::move(outcome), "Whiteboard scene generation failed: " + answer.error());
    co_return;
  }

  const int status = answer->status;
  records::DrawScenesReply reply;
  if (auto read = records::read_scene_script_reply(answer->body); read.ok()) reply = std::move(read).value();
  if (status >= 200 && status <= 299 && reply.ok) {
    const std::optional<Json>& script = scene_script_of(reply);
    if (!script || !script->is_object()) {
      push_failure(output, call, std::move(outcome), std::string(kNoSceneScript));
      co_return;
    }
    const std::size_t count = scene_count_of(reply, requested);
    const std::string content = "Whiteboard explanation generated and mounted in the side panel. Scene count: " +
                                std::to_string(count) + ".";
    const WhiteboardObservation observation = drawn_whiteboard_observation(
        title, count, *script, reply.draw_plan ? *reply.draw_plan : request, reply.assets ? *reply.assets : Json::array());
    outcome.scene_count = count;
    outcome.content = content;
    tools::push_tool_done_receipt(output, call, tools::whiteboard_tool_result(call, outcome), content,
                                  records::to_json_value(observation));
    co_return;
  }

  std::string error = failure_text(status, reply);
  if (tools::is_image_safety_block(error)) {
    outcome.content = std::string(kUndrawable);
    outcome.error = std::string(kUndrawable);
    const WhiteboardObservation observation = undrawable_whiteboard_observation(title, requested, request);
    tools::push_tool_done_receipt(output, call, tools::whiteboard_tool_result(call, outcome),
                                  std::string(kUndrawable), records::to_json_value(observation));
    co_return;
  }
  push_failure(output, call, std::move(outcome), std::move(error));
}

}  // namespace quorvex::tools
