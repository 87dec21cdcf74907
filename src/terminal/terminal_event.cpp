#include "terminal/terminal_event.h"

#include "records/record_json.h"
#include "support/json_writer.h"
#include "support/text.h"

namespace quorvex::terminal {

const records::RecordDescription<ParseErrorRecord>& describe(records::Tag<ParseErrorRecord>) {
  using R = ParseErrorRecord;
  static const auto description = records::RecordDescription<R>("ParseErrorRecord")
                                      .required("kind", &R::kind)
                                      .required("path", &R::path)
                                      .required("line", &R::line);
  return description;
}

const records::RecordDescription<TerminalEvent>& describe(records::Tag<TerminalEvent>) {
  using R = TerminalEvent;
  static const auto description = records::RecordDescription<R>("TerminalEvent")
                                      .required("status", &R::status)
                                      .required("reason", &R::reason)
                                      .required("command", &R::command)
                                      .required("cwd", &R::cwd)
                                      .required("sessionId", &R::session_id)
                                      .required("intent", &R::intent)
                                      .optional("exitCode", &R::exit_code)
                                      .required("detectedUrls", &R::detected_urls)
                                      .required("recentOutput", &R::recent_output)
                                      .required("runAppBuildStatus", &R::run_app_build_status)
                                      .required("runAppBuildErrors", &R::run_app_build_errors)
                                      .required("stdinPolicy", &R::stdin_policy)
                                      .required("spawnModality", &R::spawn_modality)
                                      .optional("pid", &R::pid);
  return description;
}

const records::RecordDescription<BoundaryReport>& describe(records::Tag<BoundaryReport>) {
  using R = BoundaryReport;
  static const auto description =
      records::RecordDescription<R>("TerminalBoundaryReport").required("text", &R::text).required("boundary", &R::event);
  return description;
}

namespace {

void write_text(JsonWriter& out, std::string_view key, std::string_view text) {
  out.key(key);
  out.string(is_valid_utf8(text) ? std::string(text) : to_valid_utf8(text));
}

void write_parse_error(JsonWriter& out, const ParseErrorRecord& record) {
  out.begin_object();
  write_text(out, "kind", record.kind);
  write_text(out, "path", record.path);
  out.key("line");
  out.unsigned_integer(record.line);
  out.end_object();
}

std::string finished(JsonWriter&& out) {
  Result<std::string> text = std::move(out).finish();
  return text.ok() ? std::move(text).value() : std::string("{}");
}

// A well-formed text is handed back as it came (the conditional operator would copy it).
std::string valid_utf8(std::string text) {
  if (is_valid_utf8(text)) return text;
  return to_valid_utf8(text);
}

}  // namespace

TerminalEvent with_valid_utf8(TerminalEvent event) {
  for (std::string* text : {&event.status, &event.reason, &event.command, &event.cwd, &event.session_id,
                            &event.intent, &event.recent_output, &event.run_app_build_status,
                            &event.stdin_policy, &event.spawn_modality}) {
    *text = valid_utf8(std::move(*text));
  }
  for (std::string& url : event.detected_urls) url = valid_utf8(std::move(url));
  for (ParseErrorRecord& record : event.run_app_build_errors) {
    record.kind = valid_utf8(std::move(record.kind));
    record.path = valid_utf8(std::move(record.path));
  }
  return event;
}

std::string parse_error_record_json(const ParseErrorRecord& record) {
  JsonWriter out(TextForm::kCompact);
  write_parse_error(out, record);
  return finished(std::move(out));
}

std::string terminal_event_json(const TerminalEvent& event) {
  JsonWriter out(TextForm::kCompact);
  out.begin_object();
  write_text(out, "status", event.status);
  write_text(out, "reason", event.reason);
  write_text(out, "command", event.command);
  write_text(out, "cwd", event.cwd);
  write_text(out, "sessionId", event.session_id);
  write_text(out, "intent", event.intent);
  out.key("exitCode");
  if (event.exit_code) {
    out.signed_integer(*event.exit_code);
  } else {
    out.null();
  }
  out.key("detectedUrls");
  out.begin_array();
  for (const std::string& url : event.detected_urls)
    out.string(is_valid_utf8(url) ? url : to_valid_utf8(url));
  out.end_array();
  write_text(out, "recentOutput", event.recent_output);
  write_text(out, "runAppBuildStatus", event.run_app_build_status);
  out.key("runAppBuildErrors");
  out.begin_array();
  for (const ParseErrorRecord& record : event.run_app_build_errors) write_parse_error(out, record);
  out.end_array();
  write_text(out, "stdinPolicy", event.stdin_policy);
  write_text(out, "spawnModality", event.spawn_modality);
  out.key("pid");
  if (event.pid) {
    out.unsigned_integer(*event.pid);
  } else {
    out.null();
  }
  out.end_object();
  return finished(std::move(out));
}

}  // namespace quorvex::terminal
