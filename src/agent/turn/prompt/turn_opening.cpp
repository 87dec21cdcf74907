#include "agent/turn/prompt/turn_opening.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "llm/kept_wire_text_release.h"
#include "brain/prompt_budget.h"
#include "records/description.h"
#include "records/image_reference.h"
#include "records/loose_readers.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "agent/turn/prompt/previous_turns.h"
#include "agent/turn/prompt/stored_turn_readers.h"
#include "agent/turn/prompt/system_prompt.h"

namespace quorvex::turn {
namespace {

constexpr std::size_t kFullReasoningMessages = 6;
constexpr std::size_t kReasoningClipChars = 9999;

// The name an image object gives itself, when it is a text.
struct ImageName {
  std::optional<std::string> name;
};

const records::RecordDescription<ImageName>& describe(records::Tag<ImageName>) {
  using R = ImageName;
  static const auto description = records::RecordDescription<R>("ImageName").field(
      "name", &R::name, records::Presence::kDefaulted, records::read_text_when_text);
  return description;
}

// The labels of the images the list names (see render_user_message_content).
std::vector<std::string> image_labels(const Json& images) {
  std::vector<std::string> labels;
  if (!images.is_array()) return labels;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Json& image = images[i];
    const std::string numbered = "image-" + std::to_string(i + 1);
    if (image.is_string()) {
      labels.push_back(numbered);
      continue;
    }
    // An object names its image by its url; a string is one even when empty (unlike read_image_reference).
    if (!image.is_object() || !records::read_image_reference(image)) continue;
    const std::optional<std::string> name = records::read_loose_record<ImageName>(image).name;
    std::string label = name ? trimmed(*name) : "";
    labels.push_back(label.empty() ? numbered : std::move(label));
  }
  return labels;
}

llm::ProviderChatMessage opening_message(std::string_view role, std::string content,
                                         std::optional<std::uint8_t> slot) {
  llm::ProviderChatMessage message = llm::new_chat_message(role, content);
  message.cache_ephemeral = true;
  message.context_slot = slot;
  return message;
}

}  // namespace

std::string render_user_message_content(std::string_view text, const std::optional<Json>& images,
                                        const std::optional<std::string>& override_text) {
  std::string content;
  if (override_text) content = trimmed(*override_text);
  if (content.empty()) content = trimmed(text);
  const std::vector<std::string> labels = images ? image_labels(*images) : std::vector<std::string>{};
  if (labels.empty()) return content;
  std::string line = labels.size() == 1 ? "User has attached image: " : "User has attached images: ";
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) line += ", ";
    line += "[" + labels[i] + "]";
  }
  return content.empty() ? line : content + "\n\n" + line;
}

namespace {

// The opening's messages from the world's pending opening input (which the caller has checked is there), with
// the previous-turns block made from `pieces` (none: no block).
void build_conversation_from(TurnWorld& world, const tools::PreviousTurnsPieces* pieces, std::string_view user_text,
                             const std::optional<Json>& images, const std::optional<std::string>& override_text,
                             const platform::HostPlatformFacts& facts) {
  TurnOpeningInput input = std::move(*world.opening_input);
  world.opening_input.reset();
  if (world.turn_start_mark != 0) return;

  const std::string system_prompt = build_system_prompt(input, facts);
  const std::string user_content = render_user_message_content(user_text, images, override_text);

  std::string history;
  if (pieces != nullptr) {
    std::size_t skip = 0;
    if (input.history_token_budget != 0) {
      std::vector<std::string> context_texts;
      for (const llm::ProviderChatMessage& message : input.context_messages)
        context_texts.push_back(message.content);
      // The search measures the block from its pieces, rendered once from the one reading of the thread; the
      // block is joined once, for the count chosen.
      skip = brain::previous_turns_to_skip_by_size(system_prompt, user_content, context_texts,
                                                   input.history_token_budget, pieces->turns(),
                                                   [&](std::size_t k) { return pieces->characters(k); });
    }
    history = pieces->render(skip);
  }

  std::vector<llm::ProviderChatMessage> messages;
  if (std::string text = trimmed(system_prompt); !text.empty()) {
    messages.push_back(opening_message("system", std::move(text), std::nullopt));
  }
  if (std::string text = trimmed(history); !text.empty()) {
    messages.push_back(opening_message("system", std::move(text), kPreviousTurnsSlot));
  }
  if (std::string text = trimmed(user_content); !text.empty()) {
    llm::ProviderChatMessage user = opening_message("user", std::move(text), std::nullopt);
    if (!input.user_images.empty()) user.images = input.user_images;
    messages.push_back(std::move(user));
  }
  for (llm::ProviderChatMessage& context : input.context_messages) messages.push_back(std::move(context));
  // The conversation it replaces holds the copies of the turn's exchanges the last request sent: the tail
  // refresh after it puts back those whose exchange did not change.
  world.dropped_exchange_copies = std::exchange(world.messages, std::move(messages));
}

// A turn on a re-used head keeps the head; its tail goes back to what a rebuilt opening would give: the
// messages the turn added at the mark (the previous answer, the user message) and the context seats. The
// turn's own exchanges that the tail carried since its last request are dropped (every message that is not a
// seat, after the turn's user message, and every unseated system text, which only they bring): the tail
// refresh appends them again, each once, putting back the dropped copies of those that did not change.
void rebuild_tail_on_kept_head(TurnWorld& world) {
  world.opening_input.reset();
  const std::size_t mark = std::min(world.turn_start_mark, world.messages.size());
  std::vector<llm::ProviderChatMessage>& dropped = world.dropped_exchange_copies;
  dropped.clear();
  bool after_user = false;
  std::size_t kept = mark;
  for (std::size_t at = mark; at < world.messages.size(); ++at) {
    llm::ProviderChatMessage& message = world.messages[at];
    bool drop = false;
    if (!message.context_slot) {
      drop = after_user || message.role == "system";
      if (!drop) after_user = message.role == "user";
    }
    if (drop) {
      dropped.push_back(std::move(message));
    } else {
      if (kept != at) world.messages[kept] = std::move(message);
      ++kept;
    }
  }
  world.messages.resize(kept);
}

}  // namespace

void build_turn_conversation(TurnWorld& world, const StoredThreadSource& store,
                             const std::optional<std::string>& workspace_root, std::string_view thread_id,
                             bool orchestrator_drives, std::string_view user_text,
                             const std::optional<Json>& images,
                             const std::optional<std::string>& override_text,
                             const platform::HostPlatformFacts& facts) {
  if (world.turn_start_mark != 0) {
    rebuild_tail_on_kept_head(world);
    return;
  }
  // A Roduzazed-driven turn gets no previous-turns block, so its thread is not read for one.
  if (!world.opening_input || orchestrator_drives) {
    build_turn_conversation(world, nullptr, orchestrator_drives, user_text, images, override_text, facts);
    return;
  }
  // A rebuild within the turn takes the block's pieces from the turn's reading of the thread.
  if (world.previous_turns) {
    build_conversation_from(world, world.previous_turns.get(), user_text, images, override_text, facts);
    return;
  }
  const std::optional<StoredThread> thread =
      load_turn_thread(store, workspace_root, thread_id, world.opening_input->history_token_budget, world.turn_id);
  build_turn_conversation(world, thread ? &*thread : nullptr, orchestrator_drives, user_text, images, override_text,
                          facts);
}

void build_turn_conversation(TurnWorld& world, const StoredThread* thread, bool orchestrator_drives,
                             std::string_view user_text, const std::optional<Json>& images,
                             const std::optional<std::string>& override_text,
                             const platform::HostPlatformFacts& facts) {
  if (world.turn_start_mark != 0) {
    rebuild_tail_on_kept_head(world);
    return;
  }
  if (!world.opening_input) return;
  // A Roduzazed-driven turn gets no previous-turns block.
  const bool with_block = thread != nullptr && !orchestrator_drives;
  if (with_block && world.turn_start_mark == 0) {
    world.previous_turns = tools::previous_turns_pieces(*thread, world.turn_id);
  }
  build_conversation_from(world, with_block ? world.previous_turns.get() : nullptr, user_text, images, override_text,
                          facts);
}

void trim_old_reasoning_details(std::vector<llm::ProviderChatMessage>& messages) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const llm::ProviderChatMessage& message = messages[i];
    if (message.role == "assistant" && message.tool_calls && !message.tool_calls->empty())
      positions.push_back(i);
  }
  if (positions.size() <= kFullReasoningMessages) return;
  for (std::size_t i = 0; i + kFullReasoningMessages < positions.size(); ++i) {
    llm::ProviderChatMessage& message = messages[positions[i]];
    // Already trimmed: an empty reasoning and an empty list of details, read without making either to compare.
    const bool trimmed = message.reasoning && message.reasoning->empty() && message.reasoning_details &&
                         message.reasoning_details->is_array() && message.reasoning_details->empty();
    if (trimmed) continue;
    llm::empty_reasoning(message);
  }
}

std::string clip_reasoning_text(std::string_view text) {
  return std::string(first_chars(text, kReasoningClipChars));
}

Json build_condense_output_schema() {
  return {{"type", "object"},
          {"additionalProperties", false},
          {"required", Json::array({"condensed"})},
          {"properties",
           {{"condensed",
             {{"type", "string"},
              {"description",
               "Smaller version of the reasoning in the same voice, focused on important understanding or "
               "decisions."}}}}}};
}

}  // namespace quorvex::turn
