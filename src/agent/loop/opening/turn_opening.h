#pragma once
// The opening of a host turn, stage by stage: identifiers and run record, the provisional thread
// title (and the background topic title), the early stop, the CURRENT VERSIONS value and the
// host_turn_context notification, the image transcription, then the world, conversation, tool
// catalogue and first seats, the mise-en-place side call or the cached exchange, and the provider
// readiness check.

#include <optional>
#include <string>
#include <vector>

#include "agent/loop/state/host_turn_state.h"
#include "runtime/runtime.h"

namespace quorvex::host_turn {

// Where the opening left the turn.
enum class OpeningEnd {
  Ready,        // at the head of the wake loop, wake 1
  EarlyStop,    // the lane was stopped before the opening: no seal
  Stopped,      // stopped during the opening (the mise-en-place side call): the stopped seal
  NotRunnable,  // the settings cannot make a request: the failed seal
};

// Identifiers and run record (from the arguments).
void open_turn_record(HostTurnState& state);

// The non-blank strings of the images the launch brings.
std::vector<std::string> launch_image_strings(const start::TurnLaunch& launch);
// The non-blank strings of the images the new user message carries.
std::vector<std::string> message_image_strings(const HostTurnState& state);

// The provisional title and the topic-title job. Nothing here can end the turn.
runtime::Task<void> title_thread(HostTurnServices& services, HostTurnState& state);

// The CURRENT VERSIONS value and the host_turn_context notification.
void announce_turn_context(HostTurnServices& services, HostTurnState& state);

// The model text and images of the new user message (transcribed for a model that cannot see them).
runtime::Task<void> transcribe_turn_images(HostTurnServices& services, HostTurnState& state);

// World, conversation, catalogue, seats, the mise-en-place stage or cached exchange, readiness.
runtime::Task<OpeningEnd> open_conversation(HostTurnServices& services, HostTurnState& state);

// The whole opening, in order.
runtime::Task<OpeningEnd> open_turn(HostTurnServices& services, HostTurnState& state);

}  // namespace quorvex::host_turn
