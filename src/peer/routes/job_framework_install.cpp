#include "peer/routes/job_framework_install.h"

#include <exception>
#include <optional>
#include <utility>

#include "orchestrator/host/prep/scaffold_templates.h"
#include "orchestrator/host/prep/scaffold_preparation.h"
#include "peer/routes/job_attach_window.h"
#include "peer/routes/job_window_request.h"
#include "registry/window_routing.h"
#include "support/text.h"
#include "support/uuid.h"

namespace quorvex::peer {
namespace {

using orchestrator::host::OrchestratorHostServices;

std::string framework_label(const std::string& framework) {
  if (framework == "vite-jsx") return "Vite + React (JavaScript)";
  if (framework == "vite-tsx") return "Vite + React (TypeScript)";
  return "Next.js";
}

bool is_known_framework(const std::string& framework) {
  return framework == "vite-jsx" || framework == "vite-tsx" || framework == "next";
}

std::string unknown_framework(const std::string& framework) {
  return "Architecture only scaffolds vite-jsx, vite-tsx, or next (got \"" + framework + "\").";
}

Json option(const char* id, const char* label) { return Json{{"id", id}, {"label", label}}; }

// Where the scaffold goes and who is asked: the target as a clean path inside the chat's bound
// folder, and the chat's window (else the window that has that folder open).
struct InstallGround {
  std::string target;
  std::optional<std::string> window;
};

Result<InstallGround> install_ground(const OrchestratorHostServices& services, const std::string& thread_id,
                                     const std::string& target) {
  try {
    auto folder = orchestrator::host::prep::resolve_chat_bound_folder(services.lanes, thread_id);
    if (!folder.ok()) return Err(folder.error());
    auto confined = orchestrator::host::prep::confine_scaffold_target(*folder, target);
    if (!confined.ok()) return Err(confined.error());
    InstallGround ground{std::move(confined).value(), std::nullopt};
    registry::WindowRouting& routing = services.windows.dispatch.routing();
    ground.window = registry::lookup_thread_window(routing, thread_id);
    if (!ground.window) ground.window = window_showing_folder(routing, services.windows.windows, services.lanes, *folder);
    return ground;
  } catch (const std::exception& failure) {
    return Err(std::string(failure.what()));
  }
}

}  // namespace

Json install_question_payload(const std::string& thread_id, const std::string& turn_id, const std::string& framework,
                              const std::string& target) {
  std::string prompt = "A connected agent asks to set up a " + framework_label(framework) + " project in ";
  prompt += target == "." ? std::string("this chat's folder") : "`" + target + "` of this chat's folder";
  prompt += framework == "next" ? ". This downloads and runs create-next-app with npx." : ".";
  prompt += " Install it?";
  Json question{
      {"id", kInstallQuestionId},
      {"prompt", prompt},
      {"options", Json::array({option(kInstallOptionYes, "Install"), option(kInstallOptionNo, "Don't install")})}};
  return Json{{"threadId", thread_id},
              {"turnId", turn_id},
              {"toolId", turn_id},
              {"toolName", "install_framework"},
              {"questions", Json::array({std::move(question)})}};
}

bool install_consented(const Json& answer) {
  if (!window_agreed(answer)) return false;
  const Json* answers = find_member(answer, "answers");
  const Json* chosen = answers ? find_member(*answers, kInstallQuestionId) : nullptr;
  if (!chosen || string_member(*chosen, "type") != "option") return false;
  const Json* ids = array_member(*chosen, "optionIds");
  return ids && ids->size() == 1 && ids->front() == kInstallOptionYes;
}

runtime::Task<PeerReply> install_peer_framework(PeerRouteCall call) {
  const std::string thread_id = body_text(call.body, {"threadId", "thread_id"});
  const std::string framework = ascii_lower(body_text(call.body, {"framework"}));
  std::string target = body_text(call.body, {"frameworkRootPath", "framework_root_path", "rootPath", "root_path"});
  if (target.empty()) target = ".";
  if (thread_id.empty()) co_return peer_error(400, "threadId is required.");
  if (framework.empty()) co_return peer_error(400, "framework is required.");
  if (!is_known_framework(framework)) co_return peer_error(400, unknown_framework(framework));

  const std::shared_ptr<const OrchestratorHostServices> services = call.services->roduzazed;
  auto look = [services, thread_id, target] { return install_ground(*services, thread_id, target); };
  Result<InstallGround> ground = co_await services->runtime.run_blocking(std::move(look));
  if (!ground.ok()) co_return peer_error(400, ground.error());

  const std::string turn_id = "install-framework-" + new_uuid_v4();
  Json question = install_question_payload(thread_id, turn_id, framework, ground->target);
  if (ground->window) question["windowLabel"] = *ground->window;
  auto asking = ask_job_window(call, "host_turn_ask", std::move(question), kInstallQuestionTimeoutMs);
  std::optional<Result<Json>> answer = co_await std::move(asking);
  if (!answer) co_return peer_error(503, kPeerWentAway);
  if (!answer->ok()) co_return window_request_reply(*answer);
  if (!install_consented(**answer)) co_return peer_error(403, kInstallDeclined);

  auto scaffolding =
      orchestrator::host::prep::execute_prep_framework(services, thread_id, framework, ground->target, ground->window);
  Result<std::string> report = co_await std::move(scaffolding);
  if (!report.ok()) co_return peer_error(200, report.error());
  OrderedJson body = OrderedJson::object();
  body["ok"] = true;
  body["resultText"] = std::move(report).value();
  co_return peer_ok(std::move(body));
}

}  // namespace quorvex::peer
