#pragma once
// The turn's closing: a reply without tool calls (text only, or the tools were hidden), or a tool
// round that asks to end the turn, becomes the final reply of the turn's completion record; a reply
// the user stopped while it streamed leaves what had arrived of it in the stored turn.

#include <optional>
#include <string>
#include <string_view>

#include "agent/loop/state/host_turn_state.h"

namespace quorvex::host_turn {

// The wake closes on the reply: its summary, its snapshot and its round record; the final reply.
void close_on_reply(HostTurnServices& services, HostTurnState& state, ProviderReply& reply,
                    std::string_view branch);

// A tool round sealed the turn: the closing text is the round's own answer for the user when it gives
// one, else the reply's text; it replaces the last round record's text.
void close_on_sealing_round(HostTurnState& state, const ProviderReply& reply,
                            const std::optional<std::string>& answer);

// The user stopped the turn while its reply streamed: the text that had arrived (blank: nothing) is
// the turn's last round record, so the stored turn shows it with the stop notice after it.
void keep_stopped_reply(HostTurnState& state, std::string streamed_text, std::string streamed_reasoning);
// What streamed of a reply before the request failed (the stream cut off, stalled or broke) is kept as the
// turn's last text, marked as cut short: the chat shows it, and the next turn's model reads it as cut.
void keep_cut_reply(HostTurnState& state, std::string streamed_text, std::string streamed_reasoning);

}  // namespace quorvex::host_turn
