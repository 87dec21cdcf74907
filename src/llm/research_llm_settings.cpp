#include "llm/research_llm_settings.h"

#include "support/text.h"

namespace quorvex::llm {
namespace {

bool is_unset_or_blank(const std::optional<std::string>& text) { return !text || trim_white_space(*text).empty(); }

// The trimmed text under `key`, or under `fallback` only when `key` is missing; empty when not a text.
std::string trimmed_text_of(const Json& object, const char* key, const char* fallback = nullptr) {
  auto found = object.find(key);
  if (found == object.end() && fallback != nullptr) found = object.find(fallback);
  if (found == object.end() || !found->is_string()) return {};
  return trimmed(found->get_ref<const std::string&>());
}

}  // namespace

Result<ResearchLlm> resolve_research_model(const std::optional<records::HostTurnLlmOverlay>& settings,
                                           std::string_view thread_id, std::string_view label) {
  if (!settings) return Err("Roduzazed " + std::string(label) + " research requires a backend model.");
  ResearchLlm research{settings->api_key.value_or(""), settings->model.value_or(""), std::string(thread_id),
                       settings->endpoint};
  const bool runnable = !is_unset_or_blank(settings->model) && (!is_unset_or_blank(settings->api_key) || !is_unset_or_blank(settings->endpoint));
  if (!runnable) return Err("Roduzazed " + std::string(label) + " research requires a runnable model.");
  return research;
}

std::optional<records::HostTurnLlmOverlay> read_request_llm_overlay(const Json& body) {
  if (!body.is_object()) return std::nullopt;
  const auto nested = body.find("llm");
  const Json& settings = nested != body.end() ? *nested : body;
  if (!settings.is_object()) return std::nullopt;
  std::string model = trimmed_text_of(settings, "model");
  if (model.empty()) return std::nullopt;
  records::HostTurnLlmOverlay overlay;
  overlay.model = std::move(model);
  overlay.api_key = trimmed_text_of(settings, "apiKey", "api_key");
  if (std::string endpoint = trimmed_text_of(settings, "endpoint"); !endpoint.empty()) {
    overlay.endpoint = std::move(endpoint);
  }
  std::string provider = trimmed_text_of(settings, "provider");
  if (provider.empty()) provider = overlay.endpoint ? "openai_compatible" : "openrouter";
  overlay.provider = std::move(provider);
  if (const auto found = settings.find("openRouterProvider"); found != settings.end()) {
    overlay.open_router_provider = *found;
  }
  overlay.byok_key = trimmed_text_of(settings, "byokKey", "byok_key");
  return overlay;
}

}  // namespace quorvex::llm
