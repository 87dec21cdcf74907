#pragma once
// One analysis of a workspace by the Glimmerod service: pack the workspace,
// upload it with the access token, read the reply, download the blueprints
// archive it names, unpack it into the deposit folder `_glimmerod_blueprints`
// at the workspace root, make sure that folder holds a usable OVERVIEW.md and
// an INDEX.md, and report what was deposited.
//
//   GlimmerodAnalysisRequest request;
//   request.workspace_root = folder;
//   request.token = minted.token;
//   request.analyze_url = minted.analyze_url;
//   request.service_address = settings.glimmerod_url;
//   request.scratch_parent = app_paths.cache / "Glimmerod";
//   auto outcome = co_await run_glimmerod_analysis(runtime, std::move(request));
//
// Each analysis keeps its two archives in a scratch folder of its own, made
// fresh below `scratch_parent` and removed when it ends, so analyses running
// at once never touch each other's archives; the deposit steps of analyses of
// the same workspace take turns.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "glimmerod/deposit_layout.h"
#include "glimmerod/deposit_result.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::glimmerod {

struct GlimmerodAnalysisRequest {
  std::filesystem::path workspace_root;
  std::optional<std::string> token;            // the service's access token; trimmed, must not be blank
  std::optional<std::string> analyze_url;      // trimmed; absent or blank: the service's own analyze address
  std::optional<std::string> service_address;  // the setting; none: the service is not configured
  std::filesystem::path scratch_parent;        // where each analysis makes its scratch folder
  std::vector<std::string> withheld;           // rooted folders of the workspace that are never uploaded
  GlimmerodLimits limits;
  // Ends the exchanges with the service at once; the analysis then fails with "cancelled".
  std::optional<runtime::CancellationToken> cancel;
};

// The whole analysis on the calling thread (it blocks: file work and two HTTP
// exchanges of up to 240 seconds each). Fails with one "glimmerod.analyze: "
// text, or "cancelled".
Result<GlimmerodAnalyzeOutcome> analyze_workspace(const GlimmerodAnalysisRequest& request);

// The same on the runtime's blocking pool.
runtime::Task<Result<GlimmerodAnalyzeOutcome>> run_glimmerod_analysis(runtime::Runtime& runtime,
                                                                      GlimmerodAnalysisRequest request);

}  // namespace quorvex::glimmerod
