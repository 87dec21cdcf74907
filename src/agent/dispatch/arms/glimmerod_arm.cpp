#include "agent/dispatch/arms/glimmerod_arm.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/dispatch/arms/arm_receipts.h"
#include "agent/dispatch/round/refusal_texts.h"
#include "glimmerod/glimmerod_analysis.h"
#include "glimmerod/service_address.h"
#include "glimmerod/token_mint.h"
#include "support/text.h"
#include "agent/core/round/tool_cancel_tokens.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/tools/job_entries/tool_job_entries.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::dispatch {

namespace {

using tools::ToolCall;

constexpr const char* kGlimmerodCancelled = "cancelled";

// What the analysis left, read from its result record.
struct AnalysisReport {
  std::string overview_path;
  std::string index_path;
  std::int64_t file_count = 0;
  std::string content;
};

std::string text_member(const OrderedJson& record, const char* key) {
  auto found = record.find(key);
  return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// `fileCount` only when it is an integer within the signed 64-bit range.
std::int64_t file_count_of(const OrderedJson& record) {
  auto found = record.find("fileCount");
  if (found == record.end()) return 0;
  if (found->is_number_unsigned()) {
    const auto count = found->get<std::uint64_t>();
    return count <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(count) : 0;
  }
  return found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

AnalysisReport read_report(const OrderedJson& record) {
  AnalysisReport report;
  report.overview_path = text_member(record, "overviewPath");
  report.index_path = text_member(record, "indexPath");
  report.file_count = file_count_of(record);
  report.content = text_member(record, "overviewContent");
  if (trim_white_space(report.content).empty()) report.content = text_member(record, "summary");
  return report;
}

void push_glimmerod_failure(const ToolCall& call, const std::string& message, tools::ToolRoundOutput& output) {
  tools::push_tool_error_receipt(output, call, tools::build_rerireda_result(call, "", "", 0, "", message),
                                 message);
}

void push_report(const ToolCall& call, const AnalysisReport& report, tools::ToolRoundOutput& output) {
  Json jobs = Json::array();
  if (!report.overview_path.empty()) {
    jobs.push_back(tools::build_tool_event(call.id + ":0", report.overview_path, "completed", report.content,
                                           std::nullopt));
  }
  const Json details{{"kind", "glimmerod_analyze"},
                     {"overviewPath", report.overview_path},
                     {"indexPath", report.index_path},
                     {"fileCount", report.file_count},
                     {"jobs", std::move(jobs)},
                     {"waitBudgetSeconds", 0},
                     {"waitHint", ""}};
  const std::vector<std::string> no_queries;
  const std::string label = tools::tool_progress_label(tools::ToolKind::Rerireda, no_queries, 0);
  tools::push_tool_done_receipt(output, call,
                                tools::build_rerireda_result(call, report.overview_path, report.index_path,
                                                             report.file_count, report.content),
                                report.content, details, label);
  // The receipt's metadata carries the same details beside the runtime marks.
  Json& metadata = output.receipts.back()["metadata"];
  for (const auto& [key, value] : details.items()) metadata[key] = value;
}

// The main folder and the access token, or the failure that ends the call.
struct Minted {
  std::filesystem::path folder;
  glimmerod::GlimmerodToken token;
};

}  // namespace

runtime::Task<void> run_glimmerod_analyze(ToolRound& round, const ToolCall& call, tools::ToolRoundOutput& output) {
  const runtime::CancellationToken child = round.cancel.child();
  const tools::ToolCancelGuard guard = tools::register_tool_cancel_token(round.turn.thread_id, call.id, child);
  if (!round.host.lanes) {
    push_glimmerod_failure(call, kChatLaneHostNotRegistered, output);
    co_return;
  }
  auto mint = [lanes = round.host.lanes, thread_id = round.turn.thread_id,
               service = round.host.services.glimmerod_url, maker = round.turn.maker,
               child]() -> Result<Minted> {
    auto folder = workspace::bound_main_folder(*lanes, thread_id);
    if (!folder.ok()) return Err(folder.error());
    // Without a service there is nothing to sign in for.
    if (auto configured = glimmerod::glimmerod_service_from(service); !configured.ok()) {
      return Err(configured.error());
    }
    const glimmerod::GlimmerodTokenRequest sign_in{maker.api_base, maker.id_token, child};
    auto token = glimmerod::mint_glimmerod_token(sign_in);
    if (!token.ok()) return Err(token.error());
    return Minted{std::move(folder).value(), std::move(token).value()};
  };
  std::optional<Result<Minted>> minted;
  try {
    minted = co_await round.host.runtime.run_blocking(std::move(mint));
  } catch (const std::exception& error) {
    minted = Err(failure_text(error));
  }
  if (!minted->ok()) {
    push_glimmerod_failure(call, child.is_cancelled() ? std::string(kGlimmerodCancelled) : minted->error(), output);
    co_return;
  }

  glimmerod::GlimmerodAnalysisRequest request;
  request.workspace_root = (*minted)->folder;
  request.token = (*minted)->token.token;
  request.analyze_url = (*minted)->token.analyze_url;
  request.service_address = round.host.services.glimmerod_url;
  request.scratch_parent = round.host.paths.cache / "Glimmerod";
  request.cancel = child;
  std::optional<Result<glimmerod::GlimmerodAnalyzeOutcome>> analysed;
  try {
    analysed = co_await glimmerod::run_glimmerod_analysis(round.host.runtime, std::move(request));
  } catch (const std::exception& error) {
    analysed = Err(failure_text(error));
  }
  if (!analysed->ok()) {
    push_glimmerod_failure(call, child.is_cancelled() ? std::string(kGlimmerodCancelled) : analysed->error(), output);
    co_return;
  }
  push_report(call, read_report((*analysed)->result), output);
}

}  // namespace quorvex::dispatch
