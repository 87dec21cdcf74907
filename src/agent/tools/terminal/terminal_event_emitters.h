#pragma once
// The events through which terminal sessions tell the windows of their boundaries and of their
// completion. The terminal core calls an emitter on its own threads with a session id and a
// packet; the emitter sends {"sessionId", "receipt" (the packet's "text"), "boundary" (its
// "boundary" value), "packet" (the whole packet text)} under its event name. A failed emit is
// dropped: the session goes on.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ports/event_sink.h"
#include "support/json.h"

namespace quorvex::tools {

inline constexpr std::string_view kTerminalBoundaryEvent = "vantor://terminal-boundary";
inline constexpr std::string_view kTerminalCompletionEvent = "vantor://terminal-completion";

// Called with (session id, packet text).
using TerminalPacketEmitter = std::function<void(const std::string&, const std::string&)>;

// The payload of both events. A packet that is not JSON gives an empty receipt and a null boundary.
OrderedJson terminal_event_payload(std::string_view session_id, std::string_view packet);

// An emitter to every window (the agent's runs). The sink is held weakly: once the application's
// ports are gone nothing is sent.
TerminalPacketEmitter emit_terminal_packet(const std::shared_ptr<ports::EventSink>& sink, std::string event);

// An emitter addressed to one window (the window's own terminal commands).
TerminalPacketEmitter emit_window_terminal_packet(const std::shared_ptr<ports::EventSink>& sink,
                                                  std::string label, std::string event);

}  // namespace quorvex::tools
