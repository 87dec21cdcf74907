#include "app/turn_services_setup.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "agent/core/host_turn_events.h"
#include "commands/core/agent_tool_host_of.h"

namespace quorvex::app {
namespace {

// A setting that holds a whole number above 0.
std::optional<long long> positive_number(const std::optional<std::string>& setting) {
  if (!setting) return std::nullopt;
  char* end = nullptr;
  const long long number = std::strtoll(setting->c_str(), &end, 10);
  if (end == setting->c_str() || *end != '\0' || number <= 0) return std::nullopt;
  return number;
}

}  // namespace

host_turn::HostTurnServices app_turn_services(shell::App& app, const ports::AppSettings& settings) {
  auto& state = app.state();
  tools::AgentToolHost tools = commands::agent_tool_host(app);
  turn::TopicTitleHost titles;
  titles.runtime = &app.runtime();
  titles.stores = state.try_get<brain::HistoryStores>();
  titles.events = tools.events;
  titles.windows = tools.windows;
  titles.transfers = tools.provider.transfers;
  titles.referer = tools.provider.referer;
  titles.openrouter_url = tools.provider.openrouter_url;
  feed::HostTurnEventEmitter emit;
  if (tools.events && tools.windows)
    emit = tools::host_turn_dispatch_emitter(*tools.events, *tools.windows, tools.dispatch);
  else
    emit = [](const std::optional<std::string>&, const std::string&, const Json&) {};
  host_turn::HostTurnServices services{std::move(tools), state.try_get<brain::HistoryStores>(), app.call_tasks(),
                                       std::move(emit)};
  services.seating = state.try_get<tools::HouseToolSeatingHost>().get();
  services.titles = std::move(titles);
  services.in_flight = std::make_shared<host_turn::TurnsInFlight>();
  services.tree_generations = state.try_get<workspace::TreeGenerations>();
  if (auto ms = positive_number(settings.provider_stall_ms)) services.stream_stall_limit = std::chrono::milliseconds(*ms);
  if (auto bytes = positive_number(settings.provider_reply_limit_bytes))
    services.reply_size_limit = static_cast<std::size_t>(*bytes);
  if (auto ms = positive_number(settings.provider_reply_limit_ms)) services.reply_time_limit = std::chrono::milliseconds(*ms);
  return services;
}

}  // namespace quorvex::app
