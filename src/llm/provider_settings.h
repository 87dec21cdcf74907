#pragma once
// Which provider one model call goes to, and the rules on its endpoint URL.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::records {
struct HostTurnLlmOverlay;
}

namespace quorvex::llm {

struct ProviderSettings {
  std::string provider;  // "openrouter" or "openai_compatible"
  std::string api_key;   // may be empty (a local endpoint needs none)
  std::string model;
  std::string byok_key;  // trimmed; the user's own OpenRouter key beside the house endpoint
  std::optional<std::string> endpoint;  // trimmed base URL; absent for OpenRouter
  std::optional<Json> provider_preferences;
};

// The LLM settings of one Roduzazed job for its whole life, fixed when it starts or resumes. The
// two labels tag its calls (which feature, for what); `referer` and `title` are the attribution
// sent to OpenRouter (HTTP-Referer, X-OpenRouter-Title and X-Title), never to a custom endpoint.
// It holds the API key: it is never written into a job's record, wake, trace or event.
struct RoduzazedLlmSettings {
  std::string api_key;
  std::string model;
  std::string byok_key;                 // the user's own OpenRouter key, trimmed; may be empty
  std::optional<std::string> base_url;  // a custom endpoint, trimmed; none when blank
  std::string source_label = "vantor_roduzazed";
  std::string purpose_label = "coding_roduzazed_decision";
  std::string referer;  // the application's site address
  std::string title = "Quorvex";
};

// The settings with the fixed labels and attribution and no own key; a blank endpoint is none.
RoduzazedLlmSettings new_roduzazed_llm_settings(std::string_view api_key, std::string_view model,
                                                std::optional<std::string_view> endpoint,
                                                std::string_view referer = {});

// A job's settings from a start or resume request, each text trimmed and checked in this order:
// the provider "openai_compatible" or "openai-compatible" (any case) with a model needs an endpoint
// ("Roduzazed requires an OpenAI-compatible endpoint."); a model is required ("Roduzazed requires a
// selected model."); an API key unless there is an endpoint ("Roduzazed requires an OpenRouter API
// key.").
Result<RoduzazedLlmSettings> resolve_roduzazed_llm_settings(std::string_view api_key, std::string_view model,
                                                            const std::optional<std::string>& provider,
                                                            const std::optional<std::string>& endpoint,
                                                            const std::optional<std::string>& byok_key,
                                                            std::string_view referer = {});

// Addresses of the outside services the client knows by name. Defaults are the public ones; each
// can be moved (tests point them at 127.0.0.1) through its environment variable, which the
// start-up reads and installs (install_provider_endpoints).
struct ProviderEndpoints {
  static constexpr std::string_view kDefaultOpenRouterUrl = "https://openrouter.ai/api/v1/chat/completions";
  // The house endpoint has no public address to default to: empty until configured.
  static constexpr std::string_view kDefaultHouseBaseUrl = "";
  // No provider's listing is completed from owner catalogues unless a host is configured.
  static constexpr std::string_view kDefaultOwnerCatalogHost = "";

  std::string openrouter_chat_completions_url{kDefaultOpenRouterUrl};  // QUORVEX_OPENROUTER_URL
  std::string house_base_url{kDefaultHouseBaseUrl};                    // QUORVEX_HOUSE_BASE_URL
  std::string owner_catalog_host{kDefaultOwnerCatalogHost};            // QUORVEX_OWNER_CATALOG_HOST
};

// The process's endpoints: the defaults until the start-up installs others.
ProviderEndpoints provider_endpoints();
// Replaces the process's endpoints; the start-up calls it once, before any call is made.
void install_provider_endpoints(ProviderEndpoints endpoints);
// The defaults with each given address (trimmed) in place of its default; blank ones count as none.
ProviderEndpoints provider_endpoints_with(const std::optional<std::string>& openrouter_url,
                                          const std::optional<std::string>& house_base_url,
                                          const std::optional<std::string>& owner_catalog_host);

inline constexpr std::string_view kHouseEndpointMarker = "/api/house/";
inline constexpr std::string_view kChatCompletionsSuffix = "/chat/completions";

// {"ignore": ["coreweave"]}
Json default_provider_preferences();

// "Roduzazed requires a selected model." / "Roduzazed requires an OpenRouter API key."
Status validate_roduzazed_llm_settings(const RoduzazedLlmSettings& settings);
ProviderSettings resolve_roduzazed_provider(const RoduzazedLlmSettings& settings);
// The provider part of a job's request settings, as the host backend takes it (`provider_settings`):
// the chosen provider and preferences, the endpoint, the key, the model and the own key.
records::HostTurnLlmOverlay roduzazed_llm_overlay(const RoduzazedLlmSettings& settings);

// Contains "/api/house/" (ASCII case-insensitive); false for none or blank.
bool is_house_endpoint(std::optional<std::string_view> url);
bool is_house_base_url(std::optional<std::string_view> url);
// True for OpenRouter (no endpoint), a blank endpoint and the house endpoint; false for a custom one.
bool uses_house_endpoint(std::optional<std::string_view> endpoint);

// Trimmed, trailing "/" removed, "/chat/completions" appended unless already there; none when blank.
std::optional<std::string> chat_completions_url(std::string_view base_url);
std::optional<std::string> optional_chat_completions_url(std::optional<std::string_view> endpoint);
// Where a call goes: the endpoint's chat-completions URL, else OpenRouter's.
std::string request_url_for_endpoint(std::optional<std::string_view> endpoint);

// The URL's host is localhost, 127.0.0.1, 0.0.0.0 or ::1.
bool is_local_endpoint(std::optional<std::string_view> url);

// How long an endpoint may take to start its response: 60 s local, 25 s house, 20 s otherwise.
std::chrono::seconds provider_start_timeout_secs(std::optional<std::string_view> endpoint);

// After a house credit or key error: moves the turn's settings to the user's own OpenRouter key
// when there is one and the turn was on the house endpoint. Returns whether it did.
bool prefer_own_openrouter_key(records::HostTurnLlmOverlay& overlay);

}  // namespace quorvex::llm
