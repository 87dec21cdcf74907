#include "llm/provider_settings.h"

#include <mutex>
#include <utility>

#include "http/url_parts.h"
#include "records/host_turn_records.h"
#include "support/text.h"

namespace quorvex::llm {
namespace {

bool text_ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string_view trim_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

bool is_blank(std::optional<std::string_view> text) { return !text || trim_white_space(*text).empty(); }

void override_with(std::string& field, const std::optional<std::string>& value) {
  if (!value) return;
  std::string text = trimmed(*value);
  if (!text.empty()) field = std::move(text);
}

struct InstalledEndpoints {
  std::mutex mutex;
  ProviderEndpoints endpoints;
};

InstalledEndpoints& installed_endpoints() {
  static InstalledEndpoints installed;
  return installed;
}

}  // namespace

ProviderEndpoints provider_endpoints_with(const std::optional<std::string>& openrouter_url,
                                          const std::optional<std::string>& house_base_url,
                                          const std::optional<std::string>& owner_catalog_host) {
  ProviderEndpoints endpoints;
  override_with(endpoints.openrouter_chat_completions_url, openrouter_url);
  override_with(endpoints.house_base_url, house_base_url);
  override_with(endpoints.owner_catalog_host, owner_catalog_host);
  return endpoints;
}

ProviderEndpoints provider_endpoints() {
  InstalledEndpoints& installed = installed_endpoints();
  std::lock_guard<std::mutex> lock(installed.mutex);
  return installed.endpoints;
}

void install_provider_endpoints(ProviderEndpoints endpoints) {
  InstalledEndpoints& installed = installed_endpoints();
  std::lock_guard<std::mutex> lock(installed.mutex);
  installed.endpoints = std::move(endpoints);
}

Json default_provider_preferences() { return Json{{"ignore", Json::array({"coreweave"})}}; }

Status validate_roduzazed_llm_settings(const RoduzazedLlmSettings& settings) {
  if (trim_white_space(settings.model).empty()) return Err("Roduzazed requires a selected model.");
  if (!is_blank(settings.base_url) || !trim_white_space(settings.api_key).empty()) return {};
  return Err("Roduzazed requires an OpenRouter API key.");
}

ProviderSettings resolve_roduzazed_provider(const RoduzazedLlmSettings& settings) {
  ProviderSettings out;
  out.api_key = settings.api_key;
  out.model = settings.model;
  out.byok_key = trimmed(settings.byok_key);
  if (!is_blank(settings.base_url)) {
    out.provider = "openai_compatible";
    out.endpoint = trimmed(*settings.base_url);
    if (is_house_endpoint(out.endpoint)) out.provider_preferences = default_provider_preferences();
  } else {
    out.provider = "openrouter";
    out.provider_preferences = default_provider_preferences();
  }
  return out;
}

RoduzazedLlmSettings new_roduzazed_llm_settings(std::string_view api_key, std::string_view model,
                                                std::optional<std::string_view> endpoint,
                                                std::string_view referer) {
  RoduzazedLlmSettings settings;
  settings.api_key = std::string(api_key);
  settings.model = std::string(model);
  if (endpoint && !trim_white_space(*endpoint).empty()) settings.base_url = trimmed(*endpoint);
  settings.referer = std::string(referer);
  return settings;
}

Result<RoduzazedLlmSettings> resolve_roduzazed_llm_settings(std::string_view api_key, std::string_view model,
                                                            const std::optional<std::string>& provider,
                                                            const std::optional<std::string>& endpoint,
                                                            const std::optional<std::string>& byok_key,
                                                            std::string_view referer) {
  const std::string key = trimmed(api_key);
  const std::string model_id = trimmed(model);
  std::optional<std::string> base_url;
  if (endpoint && !trim_white_space(*endpoint).empty()) base_url = trimmed(*endpoint);
  const std::string kind = ascii_lower(trim_white_space(provider.value_or(std::string())));
  const bool openai_compatible = kind == "openai_compatible" || kind == "openai-compatible";
  if (openai_compatible && !model_id.empty()) {
    if (!base_url) return Err("Roduzazed requires an OpenAI-compatible endpoint.");
  } else {
    if (model_id.empty()) return Err("Roduzazed requires a selected model.");
    if (key.empty() && !base_url) return Err("Roduzazed requires an OpenRouter API key.");
  }
  RoduzazedLlmSettings settings = new_roduzazed_llm_settings(key, model_id, base_url, referer);
  settings.byok_key = trimmed(byok_key.value_or(std::string()));
  if (Status valid = validate_roduzazed_llm_settings(settings); !valid.ok()) return Err(valid.error());
  return settings;
}

records::HostTurnLlmOverlay roduzazed_llm_overlay(const RoduzazedLlmSettings& settings) {
  const ProviderSettings chosen = resolve_roduzazed_provider(settings);
  records::HostTurnLlmOverlay overlay;
  overlay.provider = chosen.provider;
  overlay.model = chosen.model;
  overlay.api_key = chosen.api_key;
  overlay.endpoint = chosen.endpoint;
  overlay.open_router_provider = chosen.provider_preferences;
  overlay.byok_key = chosen.byok_key;
  return overlay;
}

bool is_house_endpoint(std::optional<std::string_view> url) {
  if (is_blank(url)) return false;
  return ascii_lower(trim_white_space(*url)).find(kHouseEndpointMarker) != std::string::npos;
}

bool is_house_base_url(std::optional<std::string_view> url) { return is_house_endpoint(url); }

bool uses_house_endpoint(std::optional<std::string_view> endpoint) {
  if (!endpoint) return true;
  if (!chat_completions_url(*endpoint)) return true;
  return is_house_endpoint(endpoint);
}

std::optional<std::string> chat_completions_url(std::string_view base_url) {
  const std::string_view base = trim_trailing_slashes(trim_white_space(base_url));
  if (base.empty()) return std::nullopt;
  if (text_ends_with(ascii_lower(base), kChatCompletionsSuffix)) return std::string(base);
  return std::string(base) + std::string(kChatCompletionsSuffix);
}

std::optional<std::string> optional_chat_completions_url(std::optional<std::string_view> endpoint) {
  if (!endpoint) return std::nullopt;
  return chat_completions_url(*endpoint);
}

std::string request_url_for_endpoint(std::optional<std::string_view> endpoint) {
  if (auto url = optional_chat_completions_url(endpoint)) return *url;
  return provider_endpoints().openrouter_chat_completions_url;
}

bool is_local_endpoint(std::optional<std::string_view> url) {
  if (is_blank(url)) return false;
  const auto parts = http::split_url(trim_white_space(*url));
  if (!parts) return false;
  const std::string& host = parts->host;
  return host == "localhost" || host == "127.0.0.1" || host == "0.0.0.0" || host == "::1";
}

std::chrono::seconds provider_start_timeout_secs(std::optional<std::string_view> endpoint) {
  if (is_local_endpoint(endpoint)) return std::chrono::seconds(60);
  if (is_house_endpoint(endpoint)) return std::chrono::seconds(25);
  return std::chrono::seconds(20);
}

bool prefer_own_openrouter_key(records::HostTurnLlmOverlay& overlay) {
  const std::string byok = trimmed(overlay.byok_key.value_or(""));
  if (byok.empty() || !overlay.endpoint || !is_house_base_url(*overlay.endpoint)) return false;
  overlay.api_key = byok;
  overlay.endpoint.reset();
  overlay.provider = "openrouter";
  return true;
}

}  // namespace quorvex::llm
