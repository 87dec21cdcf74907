#include "orchestrator/host/prep/dispatch_join_gate.h"

#include <chrono>
#include <utility>

#include "llm/provider_chat_message.h"
#include "llm/structured_completion.h"
#include "llm/structured_output.h"
#include "records/replies/roduzazed_replies.h"
#include "support/text.h"

namespace quorvex::orchestrator::host::prep {
namespace {

constexpr double kGateTemperature = 0.2;
constexpr std::string_view kThreadTagPrefix = "dispatch_join:";
constexpr std::string_view kRequestTitle = "Quorvex";

std::string or_none(std::string_view text) {
  const std::string kept = trimmed(text);
  return kept.empty() ? std::string("(none)") : kept;
}

std::string non_blank(const std::optional<std::string>& text) {
  return text ? trimmed(*text) : std::string();
}

JoinArtifact verdict_of(const records::JoinArtifact& reply) {
  JoinArtifact verdict;
  verdict.lookahead_still_valid = reply.lookahead_still_valid;
  for (const std::string& issue : reply.must_resolve_first) {
    std::string kept = trimmed(issue);
    if (!kept.empty()) verdict.must_resolve_first.push_back(std::move(kept));
  }
  return verdict;
}

}  // namespace

std::string dispatch_join_system_prompt() {
  return join_texts(
      std::vector<std::string>{
          "You gate dispatch only. You do not write a new plan.",
          "A coding agent has returned work. While it was building, Roduzazed already proposed the next coding "
          "step(s).",
          "CURRENT VERSIONS is what landed. Proposed next is what was about to fire.",
          "",
          "lookaheadStillValid = false when the proposed next step assumed a world that did not land (wrong "
          "structure, missing chassis, next step is now nonsense).",
          "mustResolveFirst = blocking issues that make firing the proposed next step illegal until fixed: the "
          "chassis cannot hold the product, tropes committed as the visual language, broken structure, two visual "
          "languages, the user cannot begin the journey this chassis is supposed to hold. Empty = none.",
          "If the chassis is a generic AI shell, that is blocking \u2014 the next step would paint on a failed "
          "language."},
      "\n");
}

std::string build_dispatch_join_prompt(const DispatchJoinTexts& texts) {
  std::vector<std::string> sections = {
      "Outcome intent:\n" + trimmed(texts.outcome_intent),
      "Must be true:\n" + or_none(texts.must_be_true),
      "Craft:\n" + or_none(texts.craft),
      "In-flight contract (what coding was asked to build):\n" + trimmed(texts.in_flight_contract),
      "Proposed next step(s):\n" + trimmed(texts.proposed_next),
  };
  if (!is_blank(texts.current_versions)) {
    sections.push_back("CURRENT VERSIONS (what landed):\n" + trimmed(texts.current_versions));
  }
  if (!is_blank(texts.layout_audit)) {
    sections.push_back("Layout audit (deterministic CDP):\n" + trimmed(texts.layout_audit));
  }
  return join_texts(sections, "\n\n");
}

Json dispatch_join_schema() {
  Json still_valid = Json::object();
  still_valid["type"] = "boolean";
  still_valid["description"] = "False when the proposed next step assumed a world that did not land.";
  Json issue = Json::object();
  issue["type"] = "string";
  issue["minLength"] = 1;
  Json resolve_first = Json::object();
  resolve_first["type"] = "array";
  resolve_first["items"] = issue;
  resolve_first["description"] =
      "Blocking issues that make firing the proposed next step illegal until fixed. Empty = none.";
  Json schema = Json::object();
  schema["type"] = "object";
  schema["additionalProperties"] = false;
  schema["required"] = Json::array({"lookaheadStillValid", "mustResolveFirst"});
  schema["properties"]["lookaheadStillValid"] = still_valid;
  schema["properties"]["mustResolveFirst"] = resolve_first;
  return schema;
}

Json dispatch_join_result_json(const JoinArtifact& verdict) {
  Json json = Json::object();
  json["lookaheadStillValid"] = verdict.lookahead_still_valid;
  json["mustResolveFirst"] = verdict.must_resolve_first;
  return json;
}

runtime::Task<Result<DispatchJoinReply>> run_dispatch_join_gate(DispatchJoinTexts texts, std::string thread_id,
                                                                ProviderSettingsArg settings,
                                                                tools::ProviderAccess provider,
                                                                runtime::CancellationToken token) {
  if (!settings) co_return Err(std::string(kDispatchJoinNeedsSettings));
  const std::string api_key = non_blank(settings->api_key);
  const std::string endpoint = non_blank(settings->endpoint);
  if (api_key.empty() && endpoint.empty()) co_return Err(std::string(kDispatchJoinNeedsKeyOrEndpoint));
  const std::string model = non_blank(settings->model);
  if (model.empty()) co_return Err(std::string(kDispatchJoinNeedsModel));

  const std::string system = dispatch_join_system_prompt();
  const std::string user = build_dispatch_join_prompt(texts);
  std::vector<llm::ProviderChatMessage> messages = {llm::new_chat_message("system", system),
                                                    llm::new_chat_message("user", user)};
  const auto started = std::chrono::steady_clock::now();

  llm::StructuredCallInputs inputs;
  inputs.api_key = api_key;
  inputs.model = model;
  inputs.messages = messages;
  inputs.tool_name = std::string(kDispatchJoinTool);
  inputs.schema = dispatch_join_schema();
  inputs.temperature = kGateTemperature;
  if (!endpoint.empty()) inputs.endpoint = endpoint;
  inputs.thread_id = std::string(kThreadTagPrefix) + thread_id;
  inputs.referer = provider.referer;
  inputs.title = std::string(kRequestTitle);
  inputs.cancel = token;
  inputs.openrouter_url = provider.openrouter_url;
  inputs.transfers = provider.transfers;
  llm::StructuredOutputParser<records::JoinArtifact> parse = [](const Json& reply) {
    return llm::parse_structured_output<records::JoinArtifact>(reply, records::read_join_artifact_reply);
  };
  auto asking = llm::structured_json_completion<records::JoinArtifact>(std::move(inputs), std::move(parse));
  Result<llm::StructuredCompletion<records::JoinArtifact>> answered = co_await std::move(asking);
  if (!answered.ok()) co_return Err(answered.error());

  DispatchJoinReply reply;
  reply.verdict = verdict_of(answered->reply);
  reply.model = std::move(answered->model);
  reply.usage = answered->usage;
  reply.messages = {Json{{"role", "system"}, {"content", system}}, Json{{"role", "user"}, {"content", user}}};
  reply.raw_text = std::move(answered->raw_text);
  reply.reasoning = std::move(answered->reasoning);
  reply.elapsed_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  co_return reply;
}

}  // namespace quorvex::orchestrator::host::prep
