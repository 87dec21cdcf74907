// The test host: the whole application core (as start-up builds it) on the
// headless backend, driven by JSON lines on standard input and reporting on
// standard output.
//
//   in:  {"id": <any>, "command": "<name>", "args": {...}, "window": "main", "context": "local"}
//        ("context": "remote" calls as a document that is not the window's own page, e.g. a frame)
//        {"dialogAnswer": "/abs/path"} or {"dialogAnswer": null}
//   out: {"id": <as written>, "ok": true, "value": <result>}
//        {"id": <as given>, "ok": false, "error": <error value>}
//        {"event": "<name>", "target": "<label>" or null, "payload": <value>}
//
// The commands "test_host_stream_reply" (stream_reply_command.h: one streamed model reply through a
// turn's stream feed, for tests of the feed events), "test_host_tool_round"
// (tool_round_command.h: one round of tool calls through the agent tool dispatcher),
// "test_host_start_chat_terminal" (chat_terminal_command.h: a terminal session owned by a chat),
// "test_host_turn_gate" (turn_gate_command.h: one gate of a chat turn, the quality gate, the
// reasoning condenser or the automatic build verification), "test_host_mcp_open" and
// "test_host_mcp_call" (mcp_session_commands.h: an MCP session opened in the application's registry
// and a tool called through it, as a chat turn's MCP tool does) and "test_host_remote_chat_turn_start"
// (remote_turn_start_command.h: a chat turn started with the origin of a caller that is not the
// window) and "test_host_peer_job" (peer_job_command.h: a running job that a peer runs, in the job
// table) are the host's own.
//
// One JSON value per line, read with the record engine, so a line nesting
// deeper than a record may is refused like any malformed line; the id is
// echoed exactly as it was written. Diagnostics go to standard error. When standard
// input closes, the host waits for every pending answer, asks the application
// to exit (so its exit clean-up runs) and ends with code 0.
//
// It starts as the application does, arguments and environment included: a host started on a
// data folder that another process already runs hands its deep links to it,
// or ends at once with the reason on standard error, writing nothing. A restart the application asks
// for (the process plugin's) starts the host again in this process, on the same standard streams, as
// the application starts itself again: lines written to it before the new start is up (its peer
// session written) may be read by the old one and lost.

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <variant>

#include <sys/uio.h>
#include <unistd.h>

#include "app/allocator_tuning.h"
#include "app/desktop_app.h"
#include "app/start_environment.h"
#include "platform/headless/headless_backend.h"
#include "records/object_text.h"
#include "shell/app.h"
#include "support/diag.h"
#include "support/json.h"
#include "support/json_dump.h"
#include "chat_terminal_command.h"
#include "mcp_session_commands.h"
#include "peer_job_command.h"
#include "remote_turn_start_command.h"
#include "stream_reply_command.h"
#include "tool_round_command.h"
#include "turn_gate_command.h"

namespace {

using quorvex::Json;
using quorvex::shell::EventView;
using quorvex::platform::HeadlessBackend;

// A generous bound on the wait for pending answers once input has ended, so a
// command that never answers cannot keep the host alive for ever.
constexpr std::chrono::seconds kDrainLimit{120};

std::string line_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

class Output {
 public:
  void write(const Json& value) {
    std::string line;
    quorvex::append_json_dump(line, value);
    send(line);
  }

  // The pieces, joined, as one line.
  void write_line(std::initializer_list<std::string_view> pieces) {
    std::string line;
    for (std::string_view piece : pieces) line.append(piece);
    send(line);
  }

  // The finished line (a line feed is added to it) in one write, whole, between the other lines.
  void send(std::string& line) {
    line.push_back('\n');
    send_pieces({line});
  }

  // A line given in pieces (its line feed among them), gathered by one write, whole, between the other lines.
  void send_pieces(std::initializer_list<std::string_view> pieces) {
    std::array<iovec, 4> parts{};
    std::size_t count = 0;
    for (std::string_view piece : pieces) {
      if (piece.empty()) continue;
      parts.at(count++) = iovec{const_cast<char*>(piece.data()), piece.size()};
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t first = 0;
    while (first < count) {
      const ssize_t written = ::writev(STDOUT_FILENO, parts.data() + first, static_cast<int>(count - first));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;  // the reader has gone; nothing is left to tell
      auto left = static_cast<std::size_t>(written);
      while (first < count && left >= parts[first].iov_len) left -= parts[first++].iov_len;
      if (first < count) {
        parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
        parts[first].iov_len -= left;
      }
    }
  }

 private:
  std::mutex mutex_;
};

// A buffer grown past this by a rare large event (a sealed turn) is given back after it.
constexpr std::size_t kKeptLineCapacity = std::size_t(1) << 20;

// An event as a line: {"event","payload","target"}, the payload written straight into the line (no
// text of its own copied in afterwards), or, where the emitter wrote its text, that text between the line's
// head and tail in the same write. Each emitting thread keeps its line's buffer between events.
void write_event_line(Output& out, const EventView& event) {
  thread_local std::string line;
  line.assign("{\"event\":");
  quorvex::append_json_dump(line, Json(event.event));
  line.append(",\"payload\":");
  std::size_t tail = line.size();
  if (event.payload_text == nullptr) {
    quorvex::append_json_dump(line, event.payload);
    tail = line.size();
  }
  line.append(",\"target\":");
  if (event.target.empty()) {
    line.append("null");
  } else {
    quorvex::append_json_dump(line, Json(event.target));
  }
  line.push_back('}');
  line.push_back('\n');
  const std::string_view whole = line;
  if (event.payload_text != nullptr) {
    out.send_pieces({whole.substr(0, tail), *event.payload_text, whole.substr(tail)});
  } else {
    out.send_pieces({whole});
  }
  if (line.capacity() > kKeptLineCapacity) std::string().swap(line);
}

class PendingCalls {
 public:
  void add() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
  }
  void done() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --count_;
    }
    drained_.notify_all();
  }
  bool wait_drained(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return drained_.wait_for(lock, limit, [this] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable drained_;
  long count_ = 0;
};

Json refusal(const std::string& reason) { return Json{{"id", nullptr}, {"ok", false}, {"error", reason}}; }

// The answer's JSON text goes out as the window receives it, checked but not
// parsed into a value and written again (a large answer would be held twice
// more); text spread over lines (pretty JSON) is written again on one line.
// The id is the text the call's id was written with.
void write_answer(Output& out, const std::string& id_text, const quorvex::shell::Answer& answer) {
  if (!Json::accept(answer.json_text)) {
    out.write_line({"{\"id\":", id_text, R"(,"ok":false,"error":"the answer of the call is not valid JSON"})"});
    return;
  }
  std::string one_line;
  const bool spread = answer.json_text.find_first_of("\r\n") != std::string::npos;
  if (spread) one_line = line_text(Json::parse(answer.json_text));
  const std::string& text = spread ? one_line : answer.json_text;
  out.write_line({"{\"id\":", id_text, answer.ok ? R"(,"ok":true,"value":)" : R"(,"ok":false,"error":)", text, "}"});
}

// An input line's members, read with the record engine (nesting bounded as
// for every record), and its id exactly as written.
struct InputLine {
  Json members = Json::object();
  std::optional<std::string> id_text;
};

// The line's members, or the reason it is refused.
std::variant<InputLine, std::string> read_input_line(const std::string& line) {
  using quorvex::records::ObjectTextError;
  InputLine input;
  auto error = quorvex::records::read_object_text(
      line, [&](const std::string& key, quorvex::records::TextDeserializer& value) {
        if (key == "id") {
          std::string written;
          quorvex::records::ReadStatus read = quorvex::records::span_value(value, line, written);
          input.id_text = std::move(written);
          return read;
        }
        Json member;
        quorvex::records::ReadStatus read = value.any(member);
        if (read.ok()) input.members[key] = std::move(member);
        return read;
      });
  if (!error) return input;
  switch (error->kind) {
    case ObjectTextError::Kind::not_json: return "the line is not JSON: " + error->text;
    case ObjectTextError::Kind::not_object: return std::string("the line is not a JSON object");
    case ObjectTextError::Kind::member: break;
  }
  return "the line cannot be read: " + error->text;
}

// Handles one input line on the reader thread.
void handle_line(const std::string& line, quorvex::shell::App& app, HeadlessBackend& backend, Output& out,
                 PendingCalls& pending, quorvex::test_host::StreamReplyCommand& stream_replies,
                 quorvex::test_host::ToolRoundCommand& tool_rounds,
                 quorvex::test_host::TurnGateCommand& turn_gates) {
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;  // blank lines are ignored
  std::variant<InputLine, std::string> read = read_input_line(line);
  if (auto* reason = std::get_if<std::string>(&read)) {
    out.write(refusal(*reason));
    return;
  }
  InputLine& parsed = std::get<InputLine>(read);
  Json& input = parsed.members;

  if (auto answer = input.find("dialogAnswer"); answer != input.end()) {
    if (answer->is_null()) {
      backend.queue_dialog_answer(std::nullopt);
    } else if (answer->is_string() && std::filesystem::path(answer->get<std::string>()).is_absolute()) {
      backend.queue_dialog_answer(std::filesystem::path(answer->get<std::string>()));
    } else {
      out.write(refusal("dialogAnswer must be an absolute path or null"));
    }
    return;
  }

  auto command = input.find("command");
  if (!parsed.id_text || command == input.end()) {
    out.write(refusal("a call needs an id and a command"));
    return;
  }
  if (!command->is_string() || command->get_ref<const std::string&>().empty()) {
    out.write(refusal("the command must be a non-empty string"));
    return;
  }
  Json args = Json::object();
  if (auto given = input.find("args"); given != input.end() && !given->is_null()) {
    if (!given->is_object()) {
      out.write(refusal("args must be a JSON object"));
      return;
    }
    args = std::move(*given);
  }
  std::string window = "main";
  if (auto given = input.find("window"); given != input.end() && !given->is_null()) {
    if (!given->is_string()) {
      out.write(refusal("window must be a string"));
      return;
    }
    window = given->get<std::string>();
  }

  auto context = quorvex::shell::permissions::CallContext::Local;
  if (auto given = input.find("context"); given != input.end() && !given->is_null()) {
    if (*given == "remote") {
      context = quorvex::shell::permissions::CallContext::Remote;
    } else if (*given != "local") {
      out.write(refusal("context must be \"local\" or \"remote\""));
      return;
    }
  }

  quorvex::shell::InvokeCall call;
  call.command = command->get<std::string>();
  call.args = std::move(args);
  call.window_label = std::move(window);
  call.context = context;
  call.app = &app;
  auto answer_call = [&out, &pending, id = std::move(*parsed.id_text)](quorvex::shell::Answer answer) {
    write_answer(out, id, answer);
    pending.done();
  };
  call.responder = quorvex::shell::Responder(std::move(answer_call));
  pending.add();
  // The host's own commands, not the page's.
  if (stream_replies.take(app, call) || tool_rounds.take(app, call) || turn_gates.take(app, call) ||
      quorvex::test_host::take_chat_terminal_start(app, call) ||
      quorvex::test_host::take_mcp_session_command(app, call) ||
      quorvex::test_host::take_remote_chat_turn_start(app, call) || quorvex::test_host::take_peer_job(app, call)) {
    return;
  }
  app.run_on_main_thread([&app, call = std::move(call)]() mutable { app.dispatch(std::move(call)); });
}

}  // namespace

int main(int argc, char** argv) {
  quorvex::app::settle_allocator_tunables(argv);
  auto backend = quorvex::platform::make_headless_backend();
  HeadlessBackend& headless = *backend;
  Output out;
  PendingCalls pending;
  quorvex::test_host::StreamReplyCommand stream_replies;  // these outlive the app and its tasks
  quorvex::test_host::ToolRoundCommand tool_rounds;
  quorvex::test_host::TurnGateCommand turn_gates;
  headless.set_event_sink([&out](const EventView& event) { write_event_line(out, event); });

  // The host's own environment (HOME, the XDG folders, the service addresses) is read here, once,
  // and handed to the application as the entry point does.
  auto start = quorvex::app::start_desktop_app(
      std::vector<std::string>(argv + 1, argv + argc),
      [&backend]() -> std::unique_ptr<quorvex::shell::Backend> { return std::move(backend); },
      quorvex::app::read_start_environment());
  if (!start.app) return start.exit_code;
  quorvex::shell::App* const app = start.app.get();

  // The reader uses the app only while holding the gate; once the app is
  // closed (it may end by itself, e.g. through the process plugin) it stops.
  std::mutex gate;
  bool app_closed = false;
  std::atomic<bool> reader_done{false};
  std::thread reader([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      std::lock_guard<std::mutex> lock(gate);
      if (app_closed) break;
      handle_line(line, *app, headless, out, pending, stream_replies, tool_rounds, turn_gates);
    }
    if (!pending.wait_drained(kDrainLimit)) {
      quorvex::diag::line(quorvex::diag::kDesktop, "test host: calls still pending after input ended; exiting");
    }
    {
      std::lock_guard<std::mutex> lock(gate);
      if (!app_closed) app->exit(0);
    }
    reader_done = true;
  });

  int code = quorvex::app::run_built_app(*app);
  {
    std::lock_guard<std::mutex> lock(gate);
    app_closed = true;
  }
  // A restart the app asked for starts the host again in this process, as the application does.
  code = quorvex::app::end_desktop_start(start, code);
  if (!reader_done) {
    // Input is still open: the reader is blocked on it and cannot be joined. Only the output
    // streams are flushed: flushing every stream would wait for standard input's lock, which the
    // blocked reader holds.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
  }
  reader.join();
  return code;
}
