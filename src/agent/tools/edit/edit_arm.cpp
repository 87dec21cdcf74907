#include "agent/tools/edit/edit_arm.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/agent_tool_registry.h"
#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/round/wait_cards.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "agent/core/round/window_request.h"
#include "agent/current_versions/seated_file_blocks.h"
#include "agent/file_edits/flight/edit_flight_face.h"
#include "agent/tools/edit/edit_approval_ask.h"
#include "agent/tools/edit/edit_context.h"
#include "agent/tools/edit/edit_ledger_entry.h"
#include "agent/tools/edit/edit_ledger_writes.h"
#include "agent/tools/edit/edit_result.h"
#include "agent/tools/edit/edit_tools.h"
#include "agent/tools/edit/exact_text_edit_records.h"
#include "agent/tools/edit/standard_edit_checks.h"
#include "paths/path_forms.h"
#include "records/description.h"
#include "records/loose_readers.h"
#include "records/record_json.h"
#include "support/diag.h"
#include "support/text.h"
#include "workspace/ai_file_policy.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::tools {

using edit::EditResult;

namespace {

constexpr std::string_view kStoppedLabel = "Stopped";

std::string tool_name_of(const ToolCall& call) {
  const std::string name = trimmed(call.name);
  return canonical_tool_wire_name(name).value_or(name);
}

EditResult stopped(const ToolCall& call) {
  return edit::edit_stopped_result(call, kStoppedByUser);
}

Json approval_payload(const ToolCall& call) {
  std::vector<std::string> paths = parse_edit_file_paths(call.arguments);
  const std::uint64_t targets = std::max<std::size_t>(paths.size(), 1);
  return records::to_json_value(EditApprovalAsk{call.id, call.id, tool_name_of(call), std::move(paths), targets});
}

// The window's answer to an approval ask: each flag true only when the flag true.
struct ApprovalAnswer {
  bool ok = false;
  bool approved = false;
};

const records::RecordDescription<ApprovalAnswer>& describe(records::Tag<ApprovalAnswer>) {
  using R = ApprovalAnswer;
  using records::Presence;
  static const auto description = records::RecordDescription<R>("ApprovalAnswer")
                                      .field("ok", &R::ok, Presence::kDefaulted, records::read_true_flag)
                                      .field("approved", &R::approved, Presence::kDefaulted, records::read_true_flag);
  return description;
}

ToolReceipt finished_receipt(const ToolCall& call, const EditResult& result);

// None when the user approved; otherwise the call's outcome (stopped, declined, or the request's
// failure). `cards`: those of the batch's calls before this one, kept with this one's while the user is asked.
runtime::Task<std::optional<EditResult>> ask_approval(ToolRound& round, const ToolCall& call,
                                                      std::vector<ToolReceipt> cards) {
  cards.push_back(finished_receipt(call, edit::edit_write_failed_result(call, "", kEditNotAppliedAtQuit)));
  auto reply =
      co_await request_from_turn_window(round, kFileEditApprovalKind, approval_payload(call), std::move(cards));
  if (!reply) co_return stopped(call);
  if (!reply->ok()) {
    if (reply->error() == "cancelled" || round.cancel.is_cancelled()) co_return stopped(call);
    co_return edit::edit_write_failed_result(call, "", reply->error());
  }
  const auto answer = records::read_loose_record<ApprovalAnswer>(reply->value());
  if (answer.ok) {
    if (answer.approved) co_return std::nullopt;
  } else if (round.cancel.is_cancelled()) {
    co_return stopped(call);
  }
  co_return edit::edit_write_failed_result(call, "", kUserDeclinedFileEdit);
}

// What applying one call needs, held by the blocking job itself: the job runs to its end even when
// the turn's task stops waiting for it.
struct ApplyJob {
  std::shared_ptr<lanes::ChatLaneHost> lanes;
  std::shared_ptr<registry::AppRegistry> registry;
  workspace::WorkspaceChangeHooks hooks;
  std::shared_ptr<ports::EventSink> events;
  std::shared_ptr<workspace::AiFilePolicyMemory> policies;
  std::shared_ptr<brain::HistoryStores> brain_stores;
  const ports::AppPaths* paths = nullptr;
  std::string search_path;
  std::string thread_id;
  std::string turn_id;
  std::string window_label;
  ToolCall call;
  std::vector<std::string> seated;
  std::optional<TerminalTarget> terminal;  // where the checks of the changed files run
};

ApplyJob apply_job(const ToolRound& round, const ToolCall& call, const std::vector<std::string>& seated) {
  const AgentToolHost& host = round.host;
  return ApplyJob{host.lanes,          host.registry,     host.change_hooks,  host.events,
                  host.policies,       host.brain_stores, &host.paths,        host.search_path,
                  round.turn.thread_id, round.turn.turn_id, round.window_label, call,
                  seated,              round.terminal};
}

// The refusal of a call naming a path that the workspace's AI file policy hides or keeps from edits: the
// path and the policy's text, for the first such path; none when the policy lets the agent change every path
// the call names. A path that does not resolve in the chat's folders is left to the edit, which answers it.
// Blocking: it reads the folders' policies.
std::optional<std::string> policy_refusal(const ApplyJob& job) {
  if (!job.lanes || job.paths == nullptr) return std::nullopt;
  const std::optional<std::string> thread(job.thread_id);
  for (const std::string& path : parse_edit_file_paths(job.call.arguments)) {
    auto resolved = workspace::resolve_tool_io_path(*job.lanes, thread, std::nullopt, path, true);
    if (!resolved.ok()) continue;
    const Status allowed =
        workspace::check_ai_edit_allowed(*job.paths, resolved->root, resolved->confined.rooted(), job.policies.get());
    if (!allowed.ok()) return path + ": " + allowed.error();
  }
  return std::nullopt;
}

// Applies the call and records its writes in the ledger. Blocking: file work, the checks of the
// changed files and the brain stores.
EditResult apply_and_record(const ApplyJob& job) {
  const ToolCall& call = job.call;
  if (!job.lanes || !job.registry) {
    return edit::edit_write_failed_result(call, "", "Chat lane host is not registered.");
  }
  const edit::EditContext context{
      {*job.lanes, job.thread_id, workspace::ChangingWindow{*job.registry, job.window_label}, job.hooks, job.events,
       job.policies.get()},
      edit::standard_edit_checks(*job.lanes, job.thread_id, job.search_path, job.terminal),
      edit::giant_base64_locator(),
  };
  EditResult result = edit::apply_edit_call(context, call, job.seated);
  if (result.writes.empty() || !job.brain_stores) return result;

  std::vector<edit::LedgerRecord> records =
      edit::edit_ledger_records(edit::new_edit_id(), call, result.writes, job.thread_id);
  if (const std::string turn_id = trimmed(job.turn_id); !turn_id.empty()) {
    for (edit::LedgerRecord& record : records) record.edit.turn_id = turn_id;
  }
  if (Status recorded = edit::record_edit_in_ledger(*job.brain_stores, *job.paths, records);
      !recorded.ok()) {
    diag::line(diag::kDesktop, "mutation ledger record failed: " + recorded.error());
  }
  return result;
}

bool is_stopped(const EditResult& result) {
  return result.answer.stopped || trimmed(result.receipt.status) == "stopped";
}

// Paths are told apart in their relative form: the apply step names a file "/src/a.ts" where the
// model wrote "src/a.ts", and both are one file.
bool lists_path(const std::vector<std::string>& list, const std::string& path) {
  const std::string wanted = paths::relative_path_form(path);
  return std::any_of(list.begin(), list.end(),
                     [&wanted](const std::string& listed) { return paths::relative_path_form(listed) == wanted; });
}

// Files the answer created or edited count as seated for the calls after it.
void reseat(std::vector<std::string>& seated, const edit::EditAnswer& answer) {
  for (const edit::CompletedChange& change : answer.completed_changes) {
    const std::string path = paths::relative_path_form(change.path);
    if (path.empty()) continue;
    if (!lists_path(seated, path)) seated.push_back(path);
  }
}

void add_distinct(std::vector<std::string>& list, const std::string& path) {
  if (!path.empty() && !lists_path(list, path)) list.push_back(path);
}

// The window's marks on an edit receipt: a workspace tool of the edit's wire kind whose flight face
// is painted from the receipt, not from streamed starts.
struct EditReceiptMarks {
  bool workspace_runtime = true;
  std::string wire_kind;
  std::string flight_id;
  bool micro = true;
  bool streamed_tool_start = false;
  bool streamed_semantic_tool_start = false;
  std::string transport_provider_tool_call_id;
  std::string ui_invocation_id;
};

const records::RecordDescription<EditReceiptMarks>& describe(records::Tag<EditReceiptMarks>) {
  using R = EditReceiptMarks;
  static const auto description =
      records::RecordDescription<R>("EditReceiptMarks")
          .required("workspaceRuntime", &R::workspace_runtime)
          .required("wireKind", &R::wire_kind)
          .required("mutationFlightId", &R::flight_id)
          .required("microMutation", &R::micro)
          .required("streamedToolStart", &R::streamed_tool_start)
          .required("streamedSemanticToolStart", &R::streamed_semantic_tool_start)
          .required("transportProviderToolCallId", &R::transport_provider_tool_call_id)
          .required("uiInvocationId", &R::ui_invocation_id);
  return description;
}

// A call some of whose changes failed: the face counts the changes made of all tried (made and
// failed) and names the paths that failed, so that the card tells the part that was not made.
void mark_applied_in_part(EditFlightFace& face, const edit::EditAnswer& answer) {
  const std::vector<edit::ApplyFailure>& failures =
      answer.apply_failures ? *answer.apply_failures : std::vector<edit::ApplyFailure>{};
  if (failures.empty() || answer.completed_changes.empty()) return;
  std::vector<std::string> failed;
  for (const edit::ApplyFailure& failure : failures) add_distinct(failed, trimmed(failure.path));
  face.partial = EditFlightPartial{.completed = answer.completed_changes.size(),
                                   .target_count = answer.completed_changes.size() + failures.size()};
  if (!failed.empty()) face.failed_paths = std::move(failed);
}

// The receipt as the window shows it: status, label, the flight face and the change lists.
ToolReceipt finished_receipt(const ToolCall& call, const EditResult& result) {
  const edit::EditAnswer& answer = result.answer;
  std::vector<std::string> created;
  std::vector<std::string> edited;
  std::vector<edit::EditChangeRecord> completed;
  for (const edit::CompletedChange& change : answer.completed_changes) {
    add_distinct(change.kind == "create" ? created : edited, trimmed(change.path));
    completed.push_back(edit::completed_change_record(change));
  }
  const bool create_call = tool_name_of(call) == edit::kCreateToolName;
  for (const std::string& path : parse_edit_paths(call.arguments)) {
    add_distinct(create_call ? created : edited, trimmed(path));
  }
  std::vector<std::string> all_paths = created;
  for (const std::string& path : edited) {
    if (!lists_path(created, path)) all_paths.push_back(path);
  }

  const bool was_stopped = is_stopped(result);
  const std::string status = was_stopped ? "stopped" : !completed.empty() ? "done" : "error";
  EditFlightFace face =
      edit_flight_face(call.id, created.size(), edited.size(), all_paths, status, completed.size(), 0);
  if (status == "done") mark_applied_in_part(face, answer);
  const bool creates = face.verb == "create";
  std::string label;
  if (was_stopped) {
    label = kStoppedLabel;
  } else if (status == "done") {
    label = creates ? "Created" : "Applied";
  } else {
    label = creates ? "Create failed" : "Apply failed";
  }

  ToolReceipt receipt = result.receipt;
  set_receipt_wire_kind(receipt, edit::kEditWireKind);
  receipt.id = call.id;
  receipt.status = status;
  receipt.label = label;
  edit::EditReceiptObservation observation = result.observation;
  observation.flight = face;
  observation.create_count = created.size();
  observation.edit_count = edited.size();
  observation.completed_changes = std::move(completed);
  observation.apply_failures = answer.apply_failures.value_or(std::vector<edit::ApplyFailure>{});
  receipt.observation = records::to_json_value(observation);
  receipt.metadata = records::to_json_value(EditReceiptMarks{.wire_kind = std::string(edit::kEditWireKind),
                                                              .flight_id = call.id,
                                                              .transport_provider_tool_call_id = call.id,
                                                              .ui_invocation_id = "mutation-invocation-" + call.id});
  return receipt;
}

}  // namespace

runtime::Task<void> apply_edits_with_approval(ToolRound& round, std::span<const ToolCall> batch,
                                              ToolRoundOutput& output) {
  if (batch.empty()) co_return;
  const std::set<std::string> seated_set = collect_seated_file_paths(round.turn.conversation);
  std::vector<std::string> seated(seated_set.begin(), seated_set.end());  // byte order

  std::vector<EditResult> outcomes;
  outcomes.reserve(batch.size());
  std::vector<bool> refused;  // per call: the folder's file policy refused it
  // The card of each call of the batch as it ends.
  auto card = [&](std::size_t at) {
    ToolReceipt receipt = finished_receipt(batch[at], outcomes[at]);
    if (refused[at]) mark_policy_refusal(receipt);
    return receipt;
  };
  for (const ToolCall& call : batch) {
    refused.push_back(false);
    if (round.cancel.is_cancelled()) {
      outcomes.push_back(stopped(call));
      continue;
    }
    // A path the policy keeps from the agent is refused before the user is asked about an edit that could not
    // be made; the refusal seats no file, so the model is told why and not shown the file as if edited.
    auto check = [job = apply_job(round, call, seated)] { return policy_refusal(job); };
    std::optional<EditResult> decided;
    if (std::optional<std::string> refusal = co_await round.host.runtime.run_blocking(std::move(check))) {
      decided = edit::edit_write_failed_result(call, "", *refusal);
      refused.back() = true;
    }
    if (!decided && round.edit_approvals == records::ApprovalAsker::kWindow &&
        edit::is_existing_file_edit_call(call.name)) {
      std::vector<ToolReceipt> before;
      for (std::size_t at = 0; at < outcomes.size(); ++at) before.push_back(card(at));
      decided = co_await ask_approval(round, call, std::move(before));
    }
    if (!decided) {
      auto apply = [job = apply_job(round, call, seated)] { return apply_and_record(job); };
      decided = co_await round.host.runtime.run_blocking(std::move(apply));
    }
    if (!is_stopped(*decided)) reseat(seated, decided->answer);
    outcomes.push_back(std::move(*decided));
  }

  for (std::size_t i = 0; i < batch.size(); ++i) {
    output.results.push_back(outcomes[i].outcome());
    output.receipts.push_back(card(i));
  }
}

}  // namespace quorvex::tools
