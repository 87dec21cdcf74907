// The new user message's model text and images: a model that cannot see images reads a
// transcription of them (or a note that there is none) instead.
#include <utility>

#include "agent/loop/opening/turn_opening.h"
#include "support/text.h"
#include "agent/turn/host_llm_settings.h"
#include "agent/turn/prompt/image_transcription.h"

namespace quorvex::host_turn {

namespace {

std::vector<std::string> image_strings(const std::optional<Json>& images) {
  std::vector<std::string> out;
  if (!images || !images->is_array()) return out;
  for (const Json& item : *images) {
    if (item.is_string() && !trim_white_space(item.get_ref<const std::string&>()).empty())
      out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

std::vector<std::string> launch_image_strings(const start::TurnLaunch& launch) { return image_strings(launch.images); }

std::vector<std::string> message_image_strings(const HostTurnState& state) {
  return image_strings(state.message_images);
}

runtime::Task<void> transcribe_turn_images(HostTurnServices& services, HostTurnState& state) {
  const HostTurnArgs& args = state.args;
  const std::vector<std::string> images = launch_image_strings(args.launch);
  if (images.empty() || turn::is_image_capable_model(args.launch.llm)) {
    state.model_text = args.launch.model_content;
    state.message_images = args.launch.images;
    co_return;
  }
  turn::ImageTranscriptionRequest request;
  request.images = images;
  request.api_key = turn::resolve_openrouter_key(args.launch.llm);
  request.referer = services.tools.provider.referer;
  request.thread_id = args.launch.thread_id;
  request.cancel = args.cancel;
  request.openrouter_url = services.tools.provider.openrouter_url;
  request.transfers = services.tools.provider.transfers;
  turn::ImageTranscription transcription;
  if (!request.api_key.empty()) transcription = co_await turn::transcribe_images(std::move(request));
  const std::string base = args.launch.model_content ? *args.launch.model_content : args.launch.text;
  state.model_text = turn::append_image_transcription(base, transcription.text, images.size());
  state.message_images = std::nullopt;
  add_usage(state, transcription.usage);
}

}  // namespace quorvex::host_turn
