#include "agent/dispatch/arms/glimmerod_arm.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/round/arm_receipts.h"
#include "agent/dispatch/round/refusal_texts.h"
#include "glimmerod/glimmerod_analysis.h"
#include "glimmerod/service_address.h"
#include "glimmerod/token_mint.h"
#include "paths/own_folders.h"
#include "support/text.h"
#include "agent/core/round/tool_cancel_tokens.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/tools/analysis/analysis_report.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::dispatch {

namespace {

using tools::ToolCall;

constexpr const char* kGlimmerodCancelled = "cancelled";

// The main folder and the access token, or the failure that ends the call.
struct Minted {
  std::filesystem::path folder;
  glimmerod::GlimmerodToken token;
};

}  // namespace

runtime::Task<void> run_glimmerod_analyze(tools::ToolRound& round, const ToolCall& call, tools::ToolRoundOutput& output) {
  const runtime::CancellationToken child = round.cancel.child();
  const tools::ToolCancelGuard guard = tools::register_tool_cancel_token(round.turn.thread_id, call.id, child);
  if (!round.host.lanes) {
    tools::push_analysis_failure(call, kChatLaneHostNotRegistered, output);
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
    minted = Err(tools::failure_text(error));
  }
  if (!minted->ok()) {
    tools::push_analysis_failure(call, child.is_cancelled() ? std::string(kGlimmerodCancelled) : minted->error(), output);
    co_return;
  }

  glimmerod::GlimmerodAnalysisRequest request;
  request.workspace_root = (*minted)->folder;
  request.token = (*minted)->token.token;
  request.analyze_url = (*minted)->token.analyze_url;
  request.service_address = round.host.services.glimmerod_url;
  request.scratch_parent = round.host.paths.cache / "Glimmerod";
  // The application's own folders never leave this computer, whatever folder holds them.
  request.withheld = paths::own_folders_below(round.host.paths, request.workspace_root);
  request.cancel = child;
  std::optional<Result<glimmerod::GlimmerodAnalyzeOutcome>> analysed;
  try {
    analysed = co_await glimmerod::run_glimmerod_analysis(round.host.runtime, std::move(request));
  } catch (const std::exception& error) {
    analysed = Err(tools::failure_text(error));
  }
  if (!analysed->ok()) {
    tools::push_analysis_failure(call, child.is_cancelled() ? std::string(kGlimmerodCancelled) : analysed->error(), output);
    co_return;
  }
  tools::push_analysis_report(call, tools::read_analysis_report((*analysed)->result), output);
}

}  // namespace quorvex::dispatch
