#include "orchestrator/designer/designer_transcript.h"

#include <optional>
#include <utility>
#include <vector>

#include "agent/turn/prompt/stored_turn_readers.h"

namespace quorvex::orchestrator::designer {
namespace {

bool is_assistant_text(const Json& event) {
  if (!event.is_object()) return false;
  if (event.value("type", Json()) != "message" || event.value("role", Json()) != "assistant") return false;
  const Json* reasoning = nullptr;
  if (auto metadata = event.find("metadata"); metadata != event.end() && metadata->is_object()) {
    if (auto flag = metadata->find("reasoning"); flag != metadata->end()) reasoning = &*flag;
  }
  return !(reasoning != nullptr && reasoning->is_boolean() && reasoning->get<bool>());
}

void add_text(std::vector<std::string>& texts, const Json& content) {
  std::string text = tools::normalize_message_text(content);
  if (!text.empty()) texts.push_back(std::move(text));
}

}  // namespace

std::string designer_transcript(const Json& thread) {
  std::vector<std::string> texts;
  if (!thread.is_object()) return {};
  auto turns = thread.find("turns");
  if (turns == thread.end() || !turns->is_array()) return {};
  for (const Json& turn : *turns) {
    if (std::optional<Json> user = tools::find_turn_user_message(turn); user && user->is_object()) {
      if (auto content = user->find("content"); content != user->end()) add_text(texts, *content);
    }
    auto events = turn.is_object() ? turn.find("rawEvents") : turn.end();
    if (!turn.is_object() || events == turn.end() || !events->is_array()) continue;
    for (const Json& event : *events) {
      if (is_assistant_text(event)) add_text(texts, event.value("content", Json()));
    }
  }
  std::string joined;
  for (const std::string& text : texts) {
    if (!joined.empty()) joined += "\n\n";
    joined += text;
  }
  return joined;
}

}  // namespace quorvex::orchestrator::designer
