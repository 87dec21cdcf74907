#include "peer/routes/turn_routes.h"

#include <optional>
#include <string>
#include <utility>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

#include "desk/desk_chats.h"
#include "lanes/lane_reads.h"
#include "lanes/live_generations.h"
#include "runtime/timer.h"
#include "orchestrator/host/backend_host_turn.h"
#include "registry/window_routing.h"
#include "orchestrator/host/host_backend.h"
#include "orchestrator/lite/lite_job_start.h"
#include "peer/routes/turn_route_answers.h"
#include "peer/routes/turn_route_chats.h"
#include "peer/routes/turn_route_requests.h"

namespace quorvex::peer {
namespace {

constexpr unsigned kBadRequest = 400;
constexpr unsigned kNotFound = 404;
constexpr unsigned kFailed = 500;
constexpr const char* kDeskWindow = "main";

using orchestrator::host::BackendHostTurnRequest;
using orchestrator::host::HostBackend;

runtime::Runtime& runtime_of(const PeerRouteCall& call) { return call.services->roduzazed->runtime; }

// How often a message waiting behind a chat's running turn looks again.
constexpr std::chrono::milliseconds kQueuedMessageLook{200};

// The users' messages waiting for a chat, first come first served: each holds its place from its
// arrival until its own turn has ended, so two messages sent during one turn go out one after the other.
class ChatMessageLine {
 public:
  std::uint64_t join(const std::string& chat) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_[chat].push_back(++last_);
    return last_;
  }
  bool first(const std::string& chat, std::uint64_t place) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto line = lines_.find(chat);
    return line == lines_.end() || line->second.empty() || line->second.front() == place;
  }
  void leave(const std::string& chat, std::uint64_t place) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto line = lines_.find(chat);
    if (line == lines_.end()) return;
    std::erase(line->second, place);
    if (line->second.empty()) lines_.erase(line);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::deque<std::uint64_t>> lines_;
  std::uint64_t last_ = 0;
};

ChatMessageLine& message_line() {
  static ChatMessageLine line;
  return line;
}

// A message's place in its chat's line, given up when the message's turn has ended (or never ran).
class PlaceInLine {
 public:
  explicit PlaceInLine(std::string chat) : chat_(std::move(chat)), place_(message_line().join(chat_)) {}
  ~PlaceInLine() { message_line().leave(chat_, place_); }
  PlaceInLine(const PlaceInLine&) = delete;
  PlaceInLine& operator=(const PlaceInLine&) = delete;
  bool first() const { return message_line().first(chat_, place_); }

 private:
  std::string chat_;
  std::uint64_t place_;
};

// A user's message to a chat whose turn runs waits until that turn has ended, as a message sent from
// the chat's own composer is queued behind it: it never cuts the running turn short, nor the turn of
// a message that came before it.
runtime::Task<void> wait_for_chat_idle(const PeerRouteCall& call, const std::string& thread_id,
                                       const PlaceInLine& place) {
  auto& lanes = call.services->desk.lanes.lanes();
  while (!place.first() || lanes::is_lane_generating(lanes, thread_id)) {
    co_await runtime::sleep_for(kQueuedMessageLook);
  }
}

std::string unknown_chat_text(const std::string& thread_id) {
  return "Quorvex has no chat `" + thread_id + "`: send to a chat of the app (its threadId), or start one with /v1/oneshot.";
}

turn::HostProviderSeat* seat_of(const PeerRouteCall& call) { return call.services->roduzazed->provider_seat; }

// The folder checked on the blocking pool.
runtime::Task<Result<std::string>> checked_folder(const PeerRouteCall& call, std::string folder) {
  auto check = [&app = call.services->roduzazed->paths, folder = std::move(folder)] {
    return check_peer_folder(app, folder);
  };
  co_return co_await runtime_of(call).run_blocking(std::move(check));
}

// A folder-and-prompt body whose settings and folder passed their checks, in that order.
struct CheckedFolderPrompt {
  std::string prompt;
  records::HostTurnLlmOverlay settings;
  std::string folder;  // canonical
};

runtime::Task<Result<CheckedFolderPrompt>> check_folder_prompt(const PeerRouteCall& call) {
  Result<FolderPromptRequest> request = read_folder_prompt_request(call.body);
  if (!request.ok()) co_return Err(request.error());
  Result<records::HostTurnLlmOverlay> settings = resolve_peer_llm(request->llm, seat_of(call));
  if (!settings.ok()) co_return Err(settings.error());
  Result<std::string> folder = co_await checked_folder(call, request->folder);
  if (!folder.ok()) co_return Err(folder.error());
  CheckedFolderPrompt checked{std::move(request->prompt), std::move(settings).value(), std::move(folder).value()};
  co_return checked;
}

records::StartRoduzazedLiteRequest lite_request(const PeerChat& chat, std::string prompt,
                                                const records::HostTurnLlmOverlay& settings) {
  records::StartRoduzazedLiteRequest request;
  request.thread_id = chat.thread_id;
  request.trigger_query = std::move(prompt);
  request.workspace_root = chat.folder;
  request.api_key = settings.api_key.value_or(std::string());
  request.model = settings.model.value_or(std::string());
  request.provider = settings.provider;
  request.endpoint = settings.endpoint;
  request.byok_key = settings.byok_key;
  return request;
}

}  // namespace

runtime::Task<PeerReply> oneshot_route(PeerRouteCall call) {
  Result<CheckedFolderPrompt> checked = co_await check_folder_prompt(call);
  if (!checked.ok()) co_return peer_error(kBadRequest, checked.error());
  CheckedFolderPrompt& request = *checked;

  auto open = [services = call.services, folder = request.folder] { return open_peer_side_chat(*services, folder); };
  Result<PeerChat> chat = co_await runtime_of(call).run_blocking(std::move(open));
  if (!chat.ok()) co_return peer_error(kFailed, chat.error());

  BackendHostTurnRequest turn;
  turn.thread_id = chat->thread_id;
  turn.message = std::move(request.prompt);
  turn.workspace_root = chat->folder;
  turn.settings = std::move(request.settings);
  // The user's turn goes on in its window when the command that asked for it goes away (Ctrl+C, a
  // closed terminal): a dropped connection only ends the wait for its answer.
  HostBackend backend(call.services->roduzazed);
  Result<host_turn::TurnOutcome> ran =
      co_await orchestrator::host::dispatch_backend_host_turn(std::move(backend), std::move(turn));
  if (!ran.ok()) co_return peer_error(kFailed, ran.error());
  if (ran->thread_id.empty()) ran->thread_id = chat->thread_id;
  co_return peer_ok(turn_answer_json(*ran));
}

runtime::Task<PeerReply> handle_route(PeerRouteCall call) {
  Result<CheckedFolderPrompt> checked = co_await check_folder_prompt(call);
  if (!checked.ok()) co_return peer_error(kBadRequest, checked.error());
  CheckedFolderPrompt& request = *checked;

  auto create = [services = call.services, folder = request.folder] {
    return create_peer_folder_chat(*services, folder);
  };
  Result<PeerChat> chat = co_await runtime_of(call).run_blocking(std::move(create));
  if (!chat.ok()) co_return peer_error(kFailed, chat.error());

  orchestrator::lite::LiteStartCall start{call.services->roduzazed, chat->window_label,
                                          lite_request(*chat, std::move(request.prompt), request.settings)};
  // The caller is told the job is on it only once it is: a job whose first model call fails (a
  // model that answers the intent call with nothing) is a failed start, with its reason.
  start.answer_when_under_way = true;
  Result<orchestrator::lite::LiteStartedAnswer> started =
      co_await orchestrator::lite::start_orchestrator_lite(std::move(start));
  if (!started.ok()) co_return peer_error(kFailed, started.error());

  // The start's answer behind "ok", naming the new chat.
  OrderedJson answer = OrderedJson::object();
  answer["ok"] = true;
  answer["kind"] = started->kind.text();
  answer["jobId"] = started->job_id;
  answer["status"] = started->status.text();
  answer["source"] = started->source.text();
  answer["threadId"] = chat->thread_id;
  answer["jobKind"] = started->job_kind.text();
  co_return peer_ok(std::move(answer));
}

runtime::Task<PeerReply> message_route(PeerRouteCall call) {
  Result<MessageRequest> request = read_message_request(call.body);
  if (!request.ok()) co_return peer_error(kBadRequest, request.error());
  Result<records::HostTurnLlmOverlay> settings = resolve_peer_llm(request->llm, seat_of(call));
  if (!settings.ok()) co_return peer_error(kBadRequest, settings.error());
  std::optional<std::string> root;
  if (request->workspace_root) {
    Result<std::string> folder = co_await checked_folder(call, *request->workspace_root);
    if (!folder.ok()) co_return peer_error(kBadRequest, folder.error());
    root = std::move(folder).value();
  }

  const bool driven = orchestrator::host::is_orchestrator_driven_mode(request->mode);
  // The user's message goes to one of the app's chats: a thread id the app has no chat for would
  // otherwise start a turn of its own, in no folder, that no window shows.
  if (!driven && !lanes::binding_for_chat(call.services->desk.lanes.lanes(), request->thread_id)) {
    co_return peer_error(kNotFound, unknown_chat_text(request->thread_id));
  }
  // The user's turn in a chat a window shows (its desk or a side chat) is that window's: it shows the
  // turn as it runs, asks there for approvals, and Remote Control mirrors it from there.
  if (!driven) {
    if (auto shown = lanes::window_for_chat(call.services->desk.lanes.lanes(), request->thread_id)) {
      registry::bind_thread_window(call.services->desk.dispatch.routing(), request->thread_id, *shown);
    }
  }

  BackendHostTurnRequest turn;
  turn.job_id = std::move(request->job_id);
  turn.thread_id = request->thread_id;
  turn.message = std::move(request->message);
  turn.polish_directives = std::move(request->polish_directives);
  turn.workspace_root = std::move(root);
  turn.settings = std::move(settings).value();
  turn.orchestrator_driven = driven;
  // A driver's turn ends with its driver's connection; the user's goes on in its window.
  if (turn.orchestrator_driven) turn.stop = call.stop.child();
  std::optional<PlaceInLine> place;
  if (!turn.orchestrator_driven) {
    place.emplace(turn.thread_id);
    co_await wait_for_chat_idle(call, turn.thread_id, *place);
  }
  HostBackend backend(call.services->roduzazed);
  Result<host_turn::TurnOutcome> ran =
      co_await orchestrator::host::dispatch_backend_host_turn(std::move(backend), std::move(turn));
  if (!ran.ok()) co_return peer_error(kFailed, ran.error());
  if (ran->thread_id.empty()) ran->thread_id = request->thread_id;
  co_return peer_ok(turn_answer_with_receipt_json(*ran));
}

runtime::Task<PeerReply> desk_route(PeerRouteCall call) {
  Result<DeskRequest> request = read_desk_request(call.body);
  if (!request.ok()) co_return peer_error(kBadRequest, request.error());
  Result<std::string> folder = co_await checked_folder(call, request->folder);
  if (!folder.ok()) co_return peer_error(kBadRequest, folder.error());

  auto open = [services = call.services, folder = *folder] {
    return desk::open_desk_folder(services->desk, kDeskWindow, folder, "");
  };
  Result<desk::DeskFolderBinding> opened = co_await runtime_of(call).run_blocking(std::move(open));
  if (!opened.ok()) co_return peer_error(kFailed, opened.error());

  OrderedJson answer = OrderedJson::object();
  answer["ok"] = true;
  OrderedJson binding = desk::to_json(*opened);
  for (auto& [key, value] : binding.items()) answer[key] = std::move(value);
  co_return peer_ok(std::move(answer));
}

}  // namespace quorvex::peer
