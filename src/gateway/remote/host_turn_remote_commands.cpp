#include "gateway/remote/host_turn_remote_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "agent/start/turn_starter.h"
#include "agent/turn/host_llm_settings.h"
#include "agent/turn/host_provider_seat.h"
#include "agent/core/host_turn_events.h"
#include "gateway/remote/brain_remote_commands.h"
#include "gateway/remote/queued_chat_message.h"
#include "gateway/remote/remote_replies.h"
#include "gateway/remote/remote_turn_services.h"
#include "lanes/chat_lane_host.h"
#include "lanes/lane_reads.h"
#include "ports/event_sink.h"
#include "ports/windows.h"
#include "records/command_request_records.h"
#include "records/host_turn_records.h"
#include "records/record_json.h"
#include "records/turn_policy.h"
#include "registry/host_turn_dispatch.h"
#include "shell/app.h"
#include "support/credential_mask.h"
#include "support/text.h"
#include "support/time.h"
#include "support/uuid.h"

namespace quorvex::gateway::remote {

namespace {

constexpr std::string_view kChatNotOpen =
    "That chat is not open on desktop. Open the desk or side chat, then send from Remote Control.";
constexpr std::string_view kNoDispatch = "Host turn dispatch is not available.";
constexpr std::string_view kNoTurnServices = "Host chat turns are not available.";
// Heard by the chat's window, which queues the message behind the chat's running turn as its own
// composer does and sends it when that turn ends.
constexpr const char* kQueueChatMessageEvent = "vantor://queue-chat-message";
// Where the window's queue tells a message sent from elsewhere from one typed in its composer.
constexpr std::string_view kQueuedFromElsewhere = "elsewhere";
constexpr std::string_view kQueueNotKept = "The chat's queue could not be kept: ";

bool holds_mask(const std::optional<std::string>& text) {
  return text && text->find(kCredentialMask) != std::string::npos;
}

// Settings the phone got masked from llm_settings_get and sent back: they carry no usable key.
bool masked(const records::HostTurnLlmOverlay& llm) {
  return holds_mask(llm.api_key) || holds_mask(llm.byok_key) || holds_mask(llm.endpoint);
}

std::optional<tools::HostTurnWindows> host_turn_windows(shell::App& app) {
  auto& state = app.state();
  auto dispatch = state.try_get<turn::HostTurnDispatch>();
  auto events = state.try_get<ports::EventSink>();
  auto windows = state.try_get<ports::WindowDirectory>();
  if (!dispatch || !events || !windows) return std::nullopt;
  return tools::HostTurnWindows{*events, *windows, *dispatch};
}

}  // namespace

runtime::Task<GatewayCommandResult> host_chat_turn_start_command(const RemoteRequest& request) {
  shell::App& app = request.app;
  auto& state = app.state();
  // Read by the remote rules, one spelling a key: a phone's `chatId` beside its `threadId` (as older
  // builds of its page sent) is no second name of the chat.
  auto read = read_remote_request<records::HostChatTurnStartRequest>(request.payload());
  if (!read.ok()) co_return gateway_error_result("Invalid host chat turn start: " + read.error());
  records::HostChatTurnStartRequest start = std::move(read).value();
  // The window's queue is the window's to send from: the phone takes no entry off it.
  start.queued_send_key.reset();

  auto& lane_host = state.get<lanes::ChatLaneHost>();
  const std::optional<std::string> window = lanes::window_for_chat(lane_host.lanes(), trimmed(start.thread_id));
  if (!window) co_return gateway_error_result(std::string(kChatNotOpen));

  // A message sent while the chat's turn runs waits for that turn to end, as one sent from the
  // window's composer does; only a send asked to interrupt cuts the running turn short.
  if (!start.interrupt && lanes::is_lane_generating(lane_host.lanes(), trimmed(start.thread_id))) {
    // The message is kept in the chat's queue, where the window keeps its own, before the phone is
    // told it waits: a window reloading, whose page crashed or that is not up yet takes it from
    // there when its page loads; a window that listens takes the same entry (by its key) at once.
    const std::string thread_id = trimmed(start.thread_id);
    const QueueChatMessageEvent queued{
        thread_id,
        start.text,
        QueuedMessageEntry{"remote-" + new_uuid_v4(), start.text, {},
                           QueuedMessageOptions{std::string(kQueuedFromElsewhere), start.workspace_root},
                           now_epoch_millis()},
        start.workspace_root};
    const Json entry = records::to_json_value(queued.entry);
    const RemoteCommandContext& context = request.context;
    Result<bool> kept = co_await app.runtime().run_blocking_to_end(
        [&app, &context, &thread_id, &entry] { return keep_queued_message(app, context, thread_id, entry); });
    if (!kept.ok()) co_return gateway_error_result(std::string(kQueueNotKept) + kept.error());
    Status told = app.emit_to(*window, kQueueChatMessageEvent, records::to_json_value(queued));
    // Kept, the message waits for the window's page whether or not this one hears of it now.
    if (!told.ok() && !*kept) co_return gateway_error_result(told.error());
    co_return gateway_done_result("queued", records::to_json_value(QueuedTurnReply{true, thread_id}));
  }

  // Without settings of its own the turn runs on the settings that window lent to Remote Control,
  // and so does a turn whose settings carry the masked keys the phone was shown.
  if (!start.llm || masked(*start.llm)) {
    start.llm.reset();
    if (auto lent = request.gateway.window_session_credentials(*window)) {
      start.llm = turn::read_llm_settings_value(*lent);
    }
  }

  auto services = state.try_get<RemoteTurnServices>();
  auto dispatch = state.try_get<turn::HostTurnDispatch>();
  auto starter = state.try_get<start::TurnStarter>();
  if (!services || !starter) co_return gateway_error_result(std::string(kNoTurnServices));
  if (!dispatch) co_return gateway_error_result(std::string(kNoDispatch));
  // No other window's settings stand in for this one's.
  const start::TurnStartServices checks{lane_host, *dispatch, state.try_get<turn::HostProviderSeat>().get(),
                                        std::nullopt, {}};
  // A caller from outside the window: its settings are prepared with the untrusted origin.
  records::TurnPolicy policy = start::policy_of_request(records::TurnOrigin::kGateway, start.mode);
  Result<start::StartedTurnAnswer> answer = co_await starter->start(app.runtime(), checks, *window, std::move(start),
                                                                    std::move(policy), services->services);
  if (!answer.ok()) co_return gateway_error_result(answer.error());
  co_return gateway_done_result("started", records::to_json_value(*answer));
}

runtime::Task<GatewayCommandResult> host_chat_turn_stop_command(const RemoteRequest& request,
                                                                const TurnStopRequest& asked) {
  auto to = host_turn_windows(request.app);
  if (!to) co_return gateway_error_result(std::string(kNoDispatch));
  const records::HostChatTurnStopRequest stop{asked.thread_id, asked.turn_id};
  Result<bool> stopped = start::TurnStarter::stop(request.app.state().get<lanes::ChatLaneHost>(), *to, stop);
  if (!stopped.ok()) co_return gateway_error_result(stopped.error());
  co_return gateway_done_result(*stopped ? "stopped" : "not_generating",
                                Json{{"stopped", *stopped}, {"threadId", stop.thread_id}});
}

runtime::Task<GatewayCommandResult> host_turn_reply_command(const RemoteRequest& request,
                                                            const TurnReplyRequest& reply) {
  // An answer that is no object: the payload itself is the answer.
  const Json& answer = reply.payload && reply.payload->is_object() ? *reply.payload : request.payload();
  auto to = host_turn_windows(request.app);
  if (!to) co_return gateway_error_result(std::string(kNoDispatch));
  Status settled = start::TurnStarter::reply(*to, reply.request_id, answer);
  if (!settled.ok()) co_return gateway_error_result(settled.error());
  co_return gateway_done_result("replied");
}

}  // namespace quorvex::gateway::remote
