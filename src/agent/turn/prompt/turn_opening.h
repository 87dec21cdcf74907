#pragma once
// The opening messages of a host chat turn: the system prompt, the previous-turns block replayed from the
// thread's stored turns (shortened from the oldest turn on until the opening fits the turn's token budget),
// the user's message with its attachment line and images, and the context messages the turn was given.
// Beside them the helpers that keep reasoning texts in bounds.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "support/json.h"
#include "platform/host_platform_facts.h"
#include "agent/turn/prompt/stored_thread_source.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {

// The slot kind of the previous-turns block.
inline constexpr std::uint8_t kPreviousTurnsSlot = 0;

// The content of the user's message: the trimmed override when it is not blank, else the trimmed text, and
// when the images list names images, the line "User has attached image(s): [label], [label]" (an object's
// trimmed `name`, else "image-<position>"), joined by a blank line.
std::string render_user_message_content(std::string_view text, const std::optional<Json>& images,
                                        const std::optional<std::string>& override_text);

// Takes the world's pending opening input and, while the turn start mark is 0, replaces the world's messages
// with the opening: system prompt, previous-turns block (slot 0), user message, context messages; each of the
// first three only when its trimmed text is not empty. A missing store or thread only leaves the block out.
// Past a mark (a turn on a re-used head) the input is dropped and the head kept, and the tail keeps only the
// messages the turn added at the mark (the previous answer, the user message) and its context seats: the
// turn's own exchanges come back through the tail refresh, each once.
// Reads the thread from its store (blocking), unless the world already holds the block's pieces from the turn's
// reading of it (TurnWorld::previous_turns): a rebuild within the turn reads the store no more.
void build_turn_conversation(TurnWorld& world, const StoredThreadSource& store,
                             const std::optional<std::string>& workspace_root, std::string_view thread_id,
                             bool orchestrator_drives, std::string_view user_text,
                             const std::optional<Json>& images,
                             const std::optional<std::string>& override_text,
                             const platform::HostPlatformFacts& facts);
// The same with the thread as the store gave it (null when it is not stored or could not be read); the block's
// pieces made from it stay in the world for the turn's rebuilds and its shortenings under the wire cap.
void build_turn_conversation(TurnWorld& world, const StoredThread* thread, bool orchestrator_drives,
                             std::string_view user_text, const std::optional<Json>& images,
                             const std::optional<std::string>& override_text,
                             const platform::HostPlatformFacts& facts);

// Empties the reasoning (text "" and details []) of the assistant messages with tool calls, all but the
// latest six of them.
void trim_old_reasoning_details(std::vector<llm::ProviderChatMessage>& messages);

// The text's first 9999 characters (the whole text when it has no more).
std::string clip_reasoning_text(std::string_view text);

// The schema of the reasoning condenser's reply: {"condensed": string}.
Json build_condense_output_schema();

}  // namespace quorvex::turn
