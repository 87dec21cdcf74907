#include "app/page_records.h"

#include <vector>

#include "agent/feed/feed_record.h"
#include "agent/feed/host_turn_context.h"
#include "agent/feed/host_turn_feed_records.h"
#include "agent/core/host_turn_kill.h"
#include "agent/core/host_turn_request.h"
#include "agent/loop/end/host_turn_seal.h"
#include "agent/loop/end/sealed_turn_receipt.h"
#include "agent/turn/snapshot/snake_case_usage.h"
#include "agent/side_calls/automatic_verification.h"
#include "agent/side_calls/verification_receipt.h"
#include "agent/start/turn_start_checks.h"
#include "agent/chat_terminal/confinement/terminal_confinement.h"
#include "agent/tools/edit/edit_approval_ask.h"
#include "agent/tools/tool_result_page_records.h"
#include "brain/brain_notices.h"
#include "brain/store_set_aside_event.h"
#include "app/in_flight_menu.h"
#include "commands/command_table.h"
#include "audio/capture_pump.h"
#include "desk/desk_chats.h"
#include "desk/side_chats.h"
#include "desk/workspace_open.h"
#include "gateway/gateway_status.h"
#include "gateway/mirrored_turn_event.h"
#include "gateway/remote/queued_chat_message.h"
#include "gateway/remote/remote_command_requests.h"
#include "gateway/remote/remote_replies.h"
#include "gateway/remote/sync_dispatch.h"
#include "lanes/lane_events.h"
#include "orchestrator/designer/designer_events.h"
#include "orchestrator/host/job_feed_address.h"
#include "orchestrator/host/job_notices.h"
#include "orchestrator/host/prep/prep_activity_notice.h"
#include "orchestrator/lite/lite_interjection.h"
#include "orchestrator/run/feed/wake_feed_items.h"
#include "lanes/live_generations.h"
#include "orchestrator/table/job_reports.h"
#include "orchestrator/table/job_snapshot.h"
#include "orchestrator/table/lite_finished_event.h"
#include "orchestrator/table/session_cards.h"
#include "orchestrator/table/thread_stamping.h"
#include "orchestrator/table/wake_record.h"
#include "records/page_typescript.h"
#include "terminal/terminal_event_emitters.h"
#include "workspace/desktop_fs_change.h"
#include "workspace/index_progress.h"

namespace quorvex::app {
namespace {

// Every command of the list, in its order, with the arguments it reads and what it answers.
std::vector<records::PageCommand> page_commands() {
  std::vector<records::PageCommand> out;
  for (const commands::CommandDefinition& command : commands::listed_commands()) {
    records::PageCommand page{std::string(command.name), {}, std::nullopt, command.answer.or_null};
    for (const commands::ArgInfo& arg : command.args()) {
      page.args.push_back(records::PageField{arg.key, arg.schema(),
                                             arg.optional ? records::Presence::kOptional : records::Presence::kRequired});
    }
    if (command.answer.schema != nullptr) page.answer = command.answer.schema();
    out.push_back(std::move(page));
  }
  return out;
}

}  // namespace

std::string page_records_typescript() {
  records::PageTypeScript module("scripts/generate-page-records");
  module.add_head<tools::EditApprovalAsk>(
      "EditApprovalAsk", "The body of a \"host_turn_file_edit_approval\" request: the edit the window is asked to approve.");
  tools::add_tool_result_page_records(module);
  module.add<gates::BuildCheckReceipt>(
      "BuildCheckReceipt", "A sealed turn's receipt of its automatic build check: the command it ran and how it ended.");
  module.add<gates::RenderCheckReceipt>(
      "RenderCheckReceipt",
      "A sealed turn's receipt of its automatic render check: the preview it loaded (or could not) and what it found.");
  module.add_union("VerificationReceipt", "",
                   "One receipt of a sealed turn's automatic verification: a build check's or a render check's.",
                   {"BuildCheckReceipt", "RenderCheckReceipt"});
  module.add_head<host_turn::SealedTurnReceipt>(
      "SealedTurnReceipt",
      "The receipt a completed turn's seal carries: the files it wrote, its verification receipts, its usage and its "
      "step budget.");
  module.add<turn::SnakeCaseUsage>(
      "TokenUsage",
      "A model call's or a turn's token usage as a feed item's metadata, a model-call trace and a turn's seal carry it.");
  module.add<host_turn::HostTurnSeal>(
      "HostTurnSeal",
      "The body of a \"seal_host_turn\" host-turn notice: how a turn ended and what it used; a completed one's "
      "reply, reasoning and receipt.");
  module.add<tools::HostTurnRequestEvent>(
      "HostTurnRequestEvent", "A \"vantor://host-turn-request\" event: what a turn asks of the window, answered under its id.");
  module.add<feed::HostTurnNotify>(
      "HostTurnNotify", "A \"vantor://host-turn-notify\" event: a turn's notice to the window and its body.");
  module.add_head<feed::FeedEnvelope>(
      "FeedEnvelope", "Who a \"vantor://host-turn-feed\" record belongs to: every member but its delta and settings.");
  module.add_head<feed::HostTurnContextHead>(
      "HostTurnContextHead", "The head of a host-turn notice's body: the job, the chat and how the turn is driven.");
  module.add_head<tools::TurnRequestMetadata>(
      "TurnRequestMetadata", "What a host-turn request's body starts from: the turn's head, ids and the reply it runs.");
  module.add<feed::TextDelta>("TextDelta", "A feed delta of reasoning or reply text, whole or a fragment.");
  module.add<feed::RevealFrameDelta>(
      "RevealFrameDelta", "A feed delta of a text lane's reveal: the text since its last frame or all of it.");
  module.add<feed::AttemptStartDelta>("AttemptStartDelta", "A feed delta that opens a new provider attempt.");
  module.add<feed::AbandonRunningPaintsDelta>(
      "AbandonRunningPaintsDelta", "A feed delta naming the painted calls of a failed attempt that never finish.");
  module.add<feed::MintedRequestEvent>(
      "MintedRequestEvent", "A feed delta announcing a provider request: its model and who asks.");
  module.add<workspace::DesktopFsChange>(
      "DesktopFsChange", "The payload of a \"vantor://desktop-fs-change\" event: one change to a bound folder's files.");
  module.add<workspace::WorkspaceIndexProgress>(
      "WorkspaceIndexProgress", "The payload of a \"vantor://workspace-index-progress\" event: how far an index rebuild is.");
  module.add<gateway::GatewayStatusChange>(
      "GatewayStatusChange",
      "The payload of a \"gateway://status-changed\" event: the state of Remote Control's broker connection now.");
  module.add<gateway::MirroredTurnEvent>(
      "MirroredTurnEvent", "A \"host_turn\" event to the remote device: one action of a window's turn and its body.");
  module.add<orchestrator::table::OrchestratorJobSnapshotEntry>(
      "RoduzazedJobEntry",
      "One job of the Roduzazed job table as the windows list it, and the record a job's coding threads keep of "
      "their job (a listed thread's \"roduzazedRun\").");
  module.add<orchestrator::table::OrchestratorSnapshot>(
      "RoduzazedJobTable", "The payload of a \"vantor://roduzazed-changed\" event: the live count and every job of the table.");
  module.add<orchestrator::table::OrchestratorJobReport>(
      "RoduzazedJobReport",
      "The payload of a \"vantor://roduzazed-paused\" or \"vantor://roduzazed-finished\" event: how a job paused or ended.");
  module.add<orchestrator::table::WakeRecord>(
      "RoduzazedWake", "The payload of a \"vantor://roduzazed-wake\" event: one wake of a job, filed or filed again.");
  module.add<lanes::WindowViewChange>(
      "WindowViewChange", "The payload of a \"vantor://window-view-changed\" event: a window's lanes as they now are.");
  module.add<lanes::DeskChatChange>(
      "DeskChatChange", "The payload of a \"vantor://chat-lane-desk-changed\" event: a window's desk chat and its folder.");
  module.add<lanes::OpenLanesChange>(
      "OpenLanesChange", "The payload of a \"vantor://open-lanes-changed\" event: a side chat seated or unseated in a window.");
  module.add<lanes::GeneratingChange>(
      "GeneratingChange",
      "The payload of a \"vantor://chat-lane-generating-changed\" event: the chats generating a reply, as lanes and as ids.");
  module.add<lanes::BindingChange>(
      "BindingChange", "The payload of a \"vantor://chat-lane-binding-changed\" event: the folder a chat is bound to now.");
  module.add<tools::ChatKill>(
      "HostTurnChatKill", "A \"vantor://host-turn-kill\" event that stops a chat's live turn.");
  module.add<tools::JobsKill>(
      "HostTurnJobsKill", "A \"vantor://host-turn-kill\" event that stops the live turns of jobs.");
  module.add_union("HostTurnKill", "vantor://host-turn-kill",
                   "The payload of a \"vantor://host-turn-kill\" event: a chat's live turn stopped, or the live turns of jobs.",
                   {"HostTurnChatKill", "HostTurnJobsKill"});
  module.add<InFlightItem>(
      "InFlightRetrieve",
      "The payload of a \"vantor://in-flight-retrieve\" event: the job or chat picked in the menu's lists of work in flight and open chats.");
  module.add<desk::SideChatOpenedEvent>(
      "SideChatOpenedEvent", "The payload of a \"vantor://side-chat-opened\" event: a side chat made and seated in a window.");
  {
    using namespace orchestrator;
    module.add_joined<run::WakeStartItem, host::JobFeedAddress>(
        "RoduzazedFeedWakeStart", "A \"vantor://roduzazed-feed\" item: a wake of the job started.");
    module.add_joined<run::AssistantSnapshotItem, host::JobFeedAddress>(
        "RoduzazedFeedAssistant", "A \"vantor://roduzazed-feed\" item: the wake's text and reasoning since the last one.");
    module.add_joined<run::ToolStartItem, host::JobFeedAddress>(
        "RoduzazedFeedToolStart", "A \"vantor://roduzazed-feed\" item: a workspace tool call of the wake started.");
    module.add_joined<run::ToolResultItem, host::JobFeedAddress>(
        "RoduzazedFeedToolResult", "A \"vantor://roduzazed-feed\" item: a workspace tool call of the wake answered.");
    module.add_joined<run::WakeSealItem, host::JobFeedAddress>(
        "RoduzazedFeedWakeSeal", "A \"vantor://roduzazed-feed\" item: the seal that ends the wake.");
    module.add_union("RoduzazedFeedItem", "vantor://roduzazed-feed", "The payload of a \"vantor://roduzazed-feed\" event: one item of a wake's live view.",
                     {"RoduzazedFeedWakeStart", "RoduzazedFeedAssistant", "RoduzazedFeedToolStart",
                      "RoduzazedFeedToolResult", "RoduzazedFeedWakeSeal"});
  }
  module.add<orchestrator::host::BeginPrepNotice>(
      "BeginPrepNotice", "The body of a \"begin_prep\" host-turn notice: the job's preparation begins in its coding chat.");
  module.add<orchestrator::host::PrepActivityNotice>(
      "PrepActivityNotice",
      "The body of a \"prep_activity\" host-turn notice from a job's preparation: a scaffold's or a research's step.");
  module.add<gates::VerificationNote>(
      "VerificationNote",
      "The body of a \"prep_activity\" host-turn notice from a turn's automatic verification: a build or render check's phase.");
  module.add_union("PrepActivity", "",
                   "The body of a \"prep_activity\" host-turn notice: a job's preparation step, or a turn's verification.",
                   {"PrepActivityNotice", "VerificationNote"});
  module.add<orchestrator::host::ReleaseNotice>(
      "ReleaseNotice", "The body of a \"release\" host-turn notice: how a job ended, or that it paused.");
  module.add<orchestrator::host::SeatedNotice>(
      "SeatedNotice",
      "The body of a \"roduzazed_seated\" host-turn notice: the job's two coding chats bound to its folder.");
  module.add<orchestrator::table::SessionCardPayload>(
      "RoduzazedSessionCard",
      "A Roduzazed session card's record (\"roduzazedSession\" on its item): the job's start, or its latest pause, "
      "resume or end, in the job's chat.");
  module.add<orchestrator::table::LiteFinishedReport>(
      "LiteFinishedEvent",
      "The payload of a \"vantor://roduzazed-lite-finished\" event: how a Lite job left the running state, or its resume.");
  module.add<orchestrator::lite::LiteInterjectEvent>(
      "LiteInterjectEvent",
      "The payload of a \"vantor://roduzazed-lite-interject\" event: the user's interjection filed, or its answer.");
  module.add<orchestrator::designer::DesignerStarted>(
      "DesignerStartedEvent", "The payload of a \"vantor://designer-started\" event: a designer job started in its chat.");
  module.add<orchestrator::designer::DesignerFinished>(
      "DesignerFinishedEvent",
      "The payload of a \"vantor://designer-finished\" event: how a designer job (or its start) ended.");
  module.add<desk::DeskChatOpenedEvent>(
      "DeskChatOpenedEvent", "The payload of a \"vantor://desk-chat-opened\" event: the desk chat a window opened on a folder.");
  module.add<desk::OpenWorkspaceEvent>(
      "OpenWorkspaceEvent", "The payload of a \"vantor://open-workspace\" event: the folder a window works on now.");
  module.add<audio::AudioLevelEvent>(
      "AudioLevelEvent", "The payload of a \"vantor://native-audio-level\" event: a recording's input level, 0..1.");
  module.add<gateway::remote::QueueChatMessageEvent>(
      "QueueChatMessageEvent",
      "The payload of a \"vantor://queue-chat-message\" event: a message sent from elsewhere, kept in its chat's queue.");
  module.add<gateway::remote::DeskFolderReply>(
      "RemoteDeskFolder",
      "What Remote Control's \"desk_open_folder\" and \"desk_attach\" answer: the chat a folder opened or attached to.");
  module.add<gateway::remote::RemoteFeedReply>(
      "RemoteChatFeed",
      "What Remote Control's \"workspace_brain_load_feed\" answers: a chat's stored feed, whether its turn runs, the "
      "requests it waits on and the messages queued behind it.");
  module.add<start::StartedTurnAnswer>(
      "RemoteTurnStarted", "What Remote Control's \"host_chat_turn_start\" answers when the chat's turn started.");
  module.add<gateway::remote::QueuedTurnReply>(
      "RemoteTurnQueued",
      "What Remote Control's \"host_chat_turn_start\" answers when the chat's turn runs: the message waits in its queue.");
  module.add_union("RemoteTurnStart", "",
                   "What Remote Control's \"host_chat_turn_start\" answers: the turn started, or the message queued.",
                   {"RemoteTurnStarted", "RemoteTurnQueued"});
  module.add<gateway::remote::RemoteFilesRead>(
      "RemoteFilesRead", "What Remote Control's \"read_files\" of several paths answers: each path's text, or why it was not read.");
  module.add<gateway::remote::FileChangeCheckReply>(
      "RemoteFileChangeCheck",
      "What Remote Control's \"file_change_check\" answers: the path asked about and why a write there is refused.");
  module.add<gateway::remote::RemoteWriteReceipt>(
      "RemoteWriteReceipt", "What Remote Control's \"file_put\" answers: the receipt of the write.");
  module.add<gateway::remote::RemoteCommandContext>(
      "RemoteCommandContext",
      "What every Remote Control command carries beside its own keys: the window it is meant for, and the chat or "
      "folder it acts in.");
  module.add_requests("RemoteCommandRequests", "RemoteCommand",
                      "What Remote Control's commands read of their payload beside the context, by command type.",
                      gateway::remote::remote_command_requests());
  module.add<terminal::TerminalBoundaryEvent>(
      "TerminalBoundaryEvent",
      "The payload of a \"vantor://terminal-boundary\" or \"vantor://terminal-completion\" event: a session at a boundary.");
  module.add<terminal::BoundaryReport>(
      "TerminalBoundaryReport",
      "A terminal session's report as one JSON text (the answer of a terminal await, and of Remote Control's terminal "
      "commands): the receipt's text and the run result it was rendered from.");
  module.add<tools::TerminalJailNotice>(
      "TerminalJailNoticeEvent",
      "The payload of a \"vantor://terminal-jail-notice\" event: terminal commands are not jailed by the kernel here.");
  module.add<brain::ThreadCreatedNotice>(
      "BrainThreadCreated", "A \"vantor://desktop-brain-notify\" payload: a thread made in a folder's brain store.");
  module.add<brain::ThreadMetaUpdatedNotice>(
      "BrainThreadMetaUpdated",
      "A \"vantor://desktop-brain-notify\" payload: a thread's metadata saved, with the thread as saved.");
  module.add<brain::ThreadStatusChangedNotice>(
      "BrainThreadStatusChanged", "A \"vantor://desktop-brain-notify\" payload: the status of threads changed.");
  module.add<brain::ThreadBodyUpdatedNotice>(
      "BrainThreadBodyUpdated", "A \"vantor://desktop-brain-notify\" payload: a thread's body rewritten, with its feed.");
  module.add<brain::ThreadTruncatedNotice>(
      "BrainThreadTruncated",
      "A \"vantor://desktop-brain-notify\" payload: a thread cut back to an earlier message, with its feed.");
  module.add<brain::ThreadsDeletedNotice>(
      "BrainThreadsDeleted", "A \"vantor://desktop-brain-notify\" payload: threads deleted.");
  module.add<orchestrator::table::ThreadsStampedNotice>(
      "BrainThreadsStamped", "A \"vantor://desktop-brain-notify\" payload: threads a Roduzazed job took.");
  module.add<brain::StoreSetAsideNotice>(
      "BrainStoreSetAside", "A \"vantor://desktop-brain-notify\" payload: a store set aside, and why.");
  module.add_union("BrainNotify", "vantor://desktop-brain-notify", "The payload of a \"vantor://desktop-brain-notify\" event: one change of a brain store.",
                   {"BrainThreadCreated", "BrainThreadMetaUpdated", "BrainThreadStatusChanged", "BrainThreadBodyUpdated",
                    "BrainThreadTruncated", "BrainThreadsDeleted", "BrainThreadsStamped", "BrainStoreSetAside"});
  module.add_commands(page_commands());
  return module.text();
}

}  // namespace quorvex::app
