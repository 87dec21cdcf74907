#include "agent/turn/host_llm_settings.h"

#include <utility>

#include "llm/provider_settings.h"
#include "llm/request_body.h"
#include "records/loose_readers.h"
#include "support/json.h"
#include "support/text.h"

namespace quorvex::turn {
namespace {

using records::HostTurnLlmOverlay;

using records::Presence;
using records::read_value_when_present;

// The settings' custom provider as the window writes it: each member as it came, present or not.
struct CustomProviderValue {
  std::optional<Json> api_key;
  std::optional<Json> api_key_snake;
  std::optional<Json> endpoint;
};

const records::RecordDescription<CustomProviderValue>& describe(records::Tag<CustomProviderValue>) {
  using R = CustomProviderValue;
  static const auto description =
      records::RecordDescription<R>("CustomProviderValue")
          .field("apiKey", &R::api_key, Presence::kDefaulted, read_value_when_present)
          .field("api_key", &R::api_key_snake, Presence::kDefaulted, read_value_when_present)
          .field("endpoint", &R::endpoint, Presence::kDefaulted, read_value_when_present);
  return description;
}

// The LLM settings as the window writes them: each member as it came, present or not, so that the
// first present of several spellings decides.
struct LlmSettingsValue {
  std::optional<Json> provider;
  std::optional<Json> model;
  std::optional<CustomProviderValue> custom_provider;
  std::optional<Json> open_router_api_key;
  std::optional<Json> api_key;
  std::optional<Json> api_key_snake;
  std::optional<Json> endpoint;
  std::optional<Json> base_url;
  std::optional<Json> open_router_provider;
  std::optional<Json> open_router_provider_snake;
  std::optional<Json> byok_key;
  std::optional<Json> byok_key_snake;
};

const records::RecordDescription<LlmSettingsValue>& describe(records::Tag<LlmSettingsValue>) {
  using R = LlmSettingsValue;
  static const auto description =
      records::RecordDescription<R>("LlmSettingsValue")
          .field("provider", &R::provider, Presence::kDefaulted, read_value_when_present)
          .field("model", &R::model, Presence::kDefaulted, read_value_when_present)
          .field("customProvider", &R::custom_provider, Presence::kDefaulted,
                 records::read_record_or_empty_when_present<CustomProviderValue>)
          .field("openRouterApiKey", &R::open_router_api_key, Presence::kDefaulted, read_value_when_present)
          .field("apiKey", &R::api_key, Presence::kDefaulted, read_value_when_present)
          .field("api_key", &R::api_key_snake, Presence::kDefaulted, read_value_when_present)
          .field("endpoint", &R::endpoint, Presence::kDefaulted, read_value_when_present)
          .field("baseUrl", &R::base_url, Presence::kDefaulted, read_value_when_present)
          .field("openRouterProvider", &R::open_router_provider, Presence::kDefaulted, read_value_when_present)
          .field("openrouter_provider", &R::open_router_provider_snake, Presence::kDefaulted,
                 read_value_when_present)
          .field("byokKey", &R::byok_key, Presence::kDefaulted, read_value_when_present)
          .field("byok_key", &R::byok_key_snake, Presence::kDefaulted, read_value_when_present);
  return description;
}

// The first of the values present, whatever it is.
const std::optional<Json>* first_present(std::initializer_list<const std::optional<Json>*> values) {
  for (const std::optional<Json>* value : values) {
    if (value->has_value()) return value;
  }
  return nullptr;
}

std::optional<std::string> text_of(const std::optional<Json>* value) {
  if (value == nullptr || !*value || !(*value)->is_string()) return std::nullopt;
  return (*value)->get<std::string>();
}

std::string trimmed_or_empty(const std::optional<std::string>& text) { return text ? trimmed(*text) : ""; }

bool is_blank(const std::optional<std::string>& text) { return trimmed_or_empty(text).empty(); }

}  // namespace

std::optional<HostTurnLlmOverlay> read_llm_settings_value(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto given = records::read_loose_record<LlmSettingsValue>(value);
  const CustomProviderValue no_custom;
  const CustomProviderValue& custom = given.custom_provider ? *given.custom_provider : no_custom;
  HostTurnLlmOverlay settings;
  settings.provider = text_of(&given.provider);
  settings.model = text_of(&given.model);
  const std::optional<Json>* key = first_present({&given.open_router_api_key, &given.api_key, &given.api_key_snake});
  if (key == nullptr && given.custom_provider) key = first_present({&custom.api_key, &custom.api_key_snake});
  settings.api_key = text_of(key);
  settings.endpoint = text_of(first_present({&custom.endpoint, &given.endpoint, &given.base_url}));
  if (const std::optional<Json>* routing =
          first_present({&given.open_router_provider, &given.open_router_provider_snake});
      routing != nullptr && (*routing)->is_object()) {
    settings.open_router_provider = **routing;
  }
  settings.byok_key = text_of(first_present({&given.byok_key, &given.byok_key_snake}));
  return settings;
}

std::optional<HostTurnLlmOverlay> normalize_llm_settings(const HostTurnLlmOverlay& settings) {
  const std::string api_key = trimmed_or_empty(settings.api_key);
  const std::string model = trimmed_or_empty(settings.model);
  const std::string endpoint = trimmed_or_empty(settings.endpoint);
  const std::string byok_key = trimmed_or_empty(settings.byok_key);
  const std::string named = ascii_lower(trimmed_or_empty(settings.provider));
  const bool has_endpoint = !endpoint.empty();
  const bool compatible = has_endpoint || named == "openai_compatible" || named == "openai-compatible";
  const bool house = llm::is_house_endpoint(endpoint);

  HostTurnLlmOverlay normal;
  normal.api_key = api_key;
  normal.model = model;
  normal.byok_key = byok_key;
  if (compatible && !house) {
    if (!has_endpoint || model.empty()) return std::nullopt;
    normal.provider = kOpenAiCompatibleProvider;
    normal.endpoint = endpoint;
    return normal;
  }
  std::optional<Json> routing;
  if (settings.open_router_provider && settings.open_router_provider->is_object()) {
    routing = settings.open_router_provider;
  }
  normal.open_router_provider = llm::apply_openrouter_provider_options(routing, model);
  if (house) {
    if (model.empty()) return std::nullopt;
    normal.provider = kOpenAiCompatibleProvider;
    normal.endpoint = endpoint;
    return normal;
  }
  if (api_key.empty() || model.empty()) return std::nullopt;
  normal.provider = kOpenRouterProvider;
  return normal;
}

bool is_runnable_llm_settings(const HostTurnLlmOverlay& settings) {
  if (is_blank(settings.model)) return false;
  const std::string provider = ascii_lower(trimmed_or_empty(settings.provider));
  const bool has_endpoint = !is_blank(settings.endpoint);
  if (provider == "openai_compatible" || provider == "openai-compatible") return has_endpoint;
  return has_endpoint || !is_blank(settings.api_key);
}

void set_host_provider_seat(HostProviderSeat& seat, const std::optional<HostTurnLlmOverlay>& settings) {
  std::optional<HostTurnLlmOverlay> seated;
  if (settings) {
    seated = normalize_llm_settings(*settings);
    if (seated && !is_runnable_llm_settings(*seated)) seated.reset();
  }
  auto held = seat.overlay.lock();
  if (!held.ok()) {
    seat.seated.store(false, std::memory_order_release);  // a poisoned seat reads as empty
    return;
  }
  // Cleared first: a seat whose lock an exception poisons on the way reads as empty.
  seat.seated.store(false, std::memory_order_release);
  const bool runnable = seated.has_value();
  **held = std::move(seated);
  seat.seated.store(runnable, std::memory_order_release);
}

bool host_provider_seated(const HostProviderSeat& seat) { return seat.seated.load(std::memory_order_acquire); }

std::optional<HostTurnLlmOverlay> resolve_llm_settings(HostProviderSeat* seat,
                                                       const std::optional<HostTurnLlmOverlay>& main_session_settings) {
  if (seat != nullptr) {
    if (auto held = seat->overlay.lock(); held.ok() && (*held)->has_value()) return **held;
  }
  if (!main_session_settings) return std::nullopt;
  auto normal = normalize_llm_settings(*main_session_settings);
  if (!normal || !is_runnable_llm_settings(*normal)) return std::nullopt;
  return normal;
}

std::string resolve_openrouter_key(const std::optional<HostTurnLlmOverlay>& settings) {
  if (!settings) return "";
  if (std::string byok = trimmed_or_empty(settings->byok_key); !byok.empty()) return byok;
  if (ascii_lower(trimmed_or_empty(settings->provider)) == kOpenRouterProvider) {
    return trimmed_or_empty(settings->api_key);
  }
  return "";
}

void set_house_tool_seating(tools::HouseToolSeatingHost& host,
                            const records::HouseToolSeatingSetRequest& request) {
  auto seating = host.seating.lock();
  if (!seating.ok()) return;
  **seating = tools::HouseToolSeating{request.whiteboard, request.snippets, request.browser};
}

void read_house_tool_seating(tools::HouseToolSeatingHost* host, ToolPreferences& preferences) {
  if (host == nullptr) return;
  std::optional<tools::HouseToolSeating> seated;
  if (auto seating = host->seating.lock(); seating.ok()) seated = **seating;
  if (!seated) return;
  preferences.whiteboard = seated->whiteboard;
  preferences.snippets = seated->snippets;
  preferences.browser = seated->browser;
  preferences.derived_browser = seated->browser;
}

void seat_house_tools_if_unseated(tools::HouseToolSeatingHost* host, const ToolPreferences& preferences) {
  if (host == nullptr) return;
  auto seating = host->seating.lock();
  if (!seating.ok() || (*seating)->has_value()) return;
  **seating = tools::HouseToolSeating{preferences.whiteboard, preferences.snippets, preferences.browser};
}

}  // namespace quorvex::turn
