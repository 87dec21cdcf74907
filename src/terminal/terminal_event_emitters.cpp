#include "terminal/terminal_event_emitters.h"

#include <utility>

#include "records/record_json.h"
#include "support/text.h"
#include "terminal/run_result.h"

namespace quorvex::terminal {

const records::RecordDescription<TerminalBoundaryEvent>& describe(records::Tag<TerminalBoundaryEvent>) {
  using R = TerminalBoundaryEvent;
  static const auto description = records::RecordDescription<R>("TerminalBoundaryEvent")
                                      .required("sessionId", &R::session_id)
                                      .required("receipt", &R::receipt)
                                      .required("boundary", &R::boundary)
                                      .required("packet", &R::packet);
  return description;
}

OrderedJson terminal_event_payload(std::string_view session_id, const BoundaryReport& report) {
  const TerminalBoundaryEvent event{std::string(session_id), to_valid_utf8(report.text), with_valid_utf8(report.event),
                                    boundary_report_json(report)};
  const Result<std::string> text = records::write_json_text(event);
  return text.ok() ? OrderedJson::parse(*text) : OrderedJson::object();
}

namespace {

// The payload as the sink takes it (an event payload's members are named, their order is not kept).
Json payload_for_sink(std::string_view session_id, const BoundaryReport& report) {
  return Json(terminal_event_payload(session_id, report));
}

}  // namespace

TerminalPacketEmitter emit_terminal_packet(const std::shared_ptr<ports::EventSink>& sink, std::string event) {
  return [weak = std::weak_ptr<ports::EventSink>(sink), event = std::move(event)](
             const std::string& session_id, const BoundaryReport& report) {
    auto target = weak.lock();
    if (!target) return;
    (void)target->emit(event, payload_for_sink(session_id, report));
  };
}

TerminalPacketEmitter emit_window_terminal_packet(const std::shared_ptr<ports::EventSink>& sink,
                                                  std::string label, std::string event) {
  return [weak = std::weak_ptr<ports::EventSink>(sink), label = std::move(label), event = std::move(event)](
             const std::string& session_id, const BoundaryReport& report) {
    auto target = weak.lock();
    if (!target) return;
    (void)target->emit_to(label, event, payload_for_sink(session_id, report));
  };
}

}  // namespace quorvex::terminal
