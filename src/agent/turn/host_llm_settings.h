#pragma once
// The LLM settings of a host turn: reading them leniently from the window's JSON, normalising them
// to "openrouter" or "openai_compatible", whether a request can be made with them, the provider
// seat that turns without settings fall back to, the house-tool seating, and the key used for
// OpenRouter side models. Normalised settings are a HostTurnLlmOverlay whose provider, apiKey,
// model and byokKey are set (trimmed texts).

#include <optional>
#include <string>

#include "records/host_turn_records.h"
#include "support/json.h"
#include "agent/core/house_tool_seating_host.h"
#include "agent/turn/host_provider_seat.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {

inline constexpr const char* kOpenRouterProvider = "openrouter";
inline constexpr const char* kOpenAiCompatibleProvider = "openai_compatible";

// The settings of a JSON object as written (each field optional), none for anything else:
//   provider   "provider" (an empty text counts)       model     "model"
//   apiKey     the first present of "openRouterApiKey", "apiKey", "api_key", else of "apiKey",
//              "api_key" in "customProvider"; taken only when that first present value is a text
//   endpoint   the first present of customProvider.endpoint, "endpoint", "baseUrl" (a text)
//   openRouterProvider  "openRouterProvider", else "openrouter_provider" (an object)
//   byokKey    "byokKey", else "byok_key"
std::optional<records::HostTurnLlmOverlay> read_llm_settings_value(const Json& value);

// Texts trimmed, the provider normalised: an endpoint (non-blank) or a provider named
// "openai_compatible" / "openai-compatible" (any case) gives "openai_compatible", anything else
// "openrouter". A custom endpoint needs a model; the house endpoint an endpoint and a model;
// OpenRouter a key and a model; otherwise none. Custom endpoints carry no routing options.
std::optional<records::HostTurnLlmOverlay> normalize_llm_settings(
    const records::HostTurnLlmOverlay& settings);

// Whether a request can be made: a model, and an endpoint (OpenAI-compatible) or an endpoint or key.
bool is_runnable_llm_settings(const records::HostTurnLlmOverlay& settings);

// Seats the settings when they normalise and are runnable; otherwise empties the seat.
void set_host_provider_seat(HostProviderSeat& seat,
                            const std::optional<records::HostTurnLlmOverlay>& settings);

// Whether the seat holds runnable settings, told without its lock (the peer's ready answer asks on
// every probe, from every peer thread); false for a seat whose lock is poisoned.
bool host_provider_seated(const HostProviderSeat& seat);

// The settings of a turn without its own: the seated ones, else the main window's remote session
// settings when they normalise and are runnable (`main_session_settings` is what the gateway keeps
// for the window "main", as read_llm_settings_value reads it; none while no gateway keeps any), else
// none.
std::optional<records::HostTurnLlmOverlay> resolve_llm_settings(
    HostProviderSeat* seat, const std::optional<records::HostTurnLlmOverlay>& main_session_settings);

// The key of OpenRouter side models: the byokKey, else the apiKey of OpenRouter settings, else "".
std::string resolve_openrouter_key(const std::optional<records::HostTurnLlmOverlay>& settings);

// Replaces the house-tool seating with the three flags.
void set_house_tool_seating(tools::HouseToolSeatingHost& host,
                            const records::HouseToolSeatingSetRequest& request);
// With a seating present, overwrites the preferences' three house switches with it and sets the
// derived browser flag to the seated browser flag; otherwise the preferences stay as they are.
void read_house_tool_seating(tools::HouseToolSeatingHost* host, ToolPreferences& preferences);
// Seats the preferences' three house switches when nothing is seated yet.
void seat_house_tools_if_unseated(tools::HouseToolSeatingHost* host, const ToolPreferences& preferences);

}  // namespace quorvex::turn
