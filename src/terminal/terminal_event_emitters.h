#pragma once
// The events through which terminal sessions tell the windows of their boundaries and of their
// completion. The terminal core calls an emitter on its own threads with a session id and a
// boundary report; the emitter sends {"sessionId", "receipt" (the report's text), "boundary" (its
// run result), "packet" (the report's JSON text, run_result.h)} under its event name. A failed
// emit is dropped: the session goes on.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ports/event_sink.h"
#include "records/description.h"
#include "support/json.h"
#include "terminal/terminal_session.h"

namespace quorvex::terminal {

inline constexpr std::string_view kTerminalBoundaryEvent = "vantor://terminal-boundary";
inline constexpr std::string_view kTerminalCompletionEvent = "vantor://terminal-completion";

// Called with (session id, report).
using TerminalPacketEmitter = SessionCallback;

// The payload of both events: the session, the report's text (the receipt), its run result (the boundary) and
// the report's JSON text (the packet, run_result.h), its texts valid UTF-8.
struct TerminalBoundaryEvent {
  std::string session_id;
  std::string receipt;
  TerminalEvent boundary;
  std::string packet;
};
const records::RecordDescription<TerminalBoundaryEvent>& describe(records::Tag<TerminalBoundaryEvent>);

// The payload of both events, its members in the record's order.
OrderedJson terminal_event_payload(std::string_view session_id, const BoundaryReport& report);

// An emitter to every window (the agent's runs). The sink is held weakly: once the application's
// ports are gone nothing is sent.
TerminalPacketEmitter emit_terminal_packet(const std::shared_ptr<ports::EventSink>& sink, std::string event);

// An emitter addressed to one window (the window's own terminal commands).
TerminalPacketEmitter emit_window_terminal_packet(const std::shared_ptr<ports::EventSink>& sink,
                                                  std::string label, std::string event);

}  // namespace quorvex::terminal
