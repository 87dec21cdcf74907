#include "gateway/gateway_controller.h"

#include <limits>
#include <map>
#include <utility>

#include <boost/system/system_error.hpp>

#include "brain/history_stores.h"
#include "gateway/broker_address.h"
#include "gateway/broker_supervisor.h"
#include "gateway/gateway_channels.h"
#include "gateway/gateway_projects.h"
#include "gateway/mirrored_turn_event.h"
#include "lanes/chat_lane_host.h"
#include "lanes/lane_events.h"
#include "ports/event_sink.h"
#include "ports/windows.h"
#include "shell/app.h"
#include "support/named_mutex.h"
#include "support/text.h"

namespace quorvex::gateway {
namespace {

using records::stored::GatewayConfig;

constexpr const char* kStatusChanged = "gateway://status-changed";

std::string normalize_window_label(const std::optional<std::string>& label) {
  std::string clean = trimmed(label.value_or(""));
  return clean.empty() ? "main" : clean;
}

// The channels and the supervisor of the running session; all present or all absent.
struct RunningSession {
  std::shared_ptr<SessionInbox> inbox;
  StatusSender status;
};

struct Fields {
  std::optional<GatewayConfig> config;
  std::map<std::string, Json> credentials;
  std::optional<RunningSession> session;
  std::uint64_t generation = 0;
  bool enabled = false;
  GatewayStatus status = GatewayStatus::Disabled;
  std::optional<std::string> error;  // the last failed attempt's, until a session comes online
  std::shared_ptr<RemoteCommandRunner> runner;
  GatewaySessionSettings settings;
};

void bump(std::uint64_t& generation) {
  if (generation < std::numeric_limits<std::uint64_t>::max()) ++generation;
}

ports::GatewayStateView snapshot_of(const Fields& fields) {
  ports::GatewayStateView view;
  view.enabled = fields.enabled;
  view.status = gateway_status_text(fields.status);
  if (fields.config) view.tunnel_id = fields.config->tunnel_id;
  view.error = fields.error;
  return view;
}

// Signals the running session to stop and lets go of its channels; the supervisor ends by itself
// once it sees the signal.
void stop_session(Fields& fields) {
  if (!fields.session) return;
  fields.session->inbox->request_stop();
  fields.session.reset();
}

}  // namespace

struct GatewayController::Inner {
  explicit Inner(shell::App& app) : app(app) {}

  shell::App& app;
  NamedMutex<Fields> fields{"gateway controller lock"};

  std::shared_ptr<ports::EventSink> events() { return app.state().try_get<ports::EventSink>(); }
};

namespace {

// Copies the session's status into the controller while `generation` is current, and tells the
// windows; ends once every status sender is gone or a later enable or disable took over.
runtime::Task<void> watch_status(std::weak_ptr<GatewayController::Inner> weak, std::shared_ptr<StatusChannel> channel,
                                 std::uint64_t generation) {
  std::uint64_t seen = 0;  // the channel's first value is the session's own first report
  for (;;) {
    runtime::CancellationToken changed;
    channel->watch(changed, seen);
    try {
      co_await changed.cancelled();
    } catch (const boost::system::system_error&) {
      co_return;  // shutting down
    }
    const auto reading = channel->read();
    if (reading.version == seen) co_return;  // every sender is gone
    seen = reading.version;
    auto inner = weak.lock();
    if (!inner) co_return;
    Json tunnel_id = nullptr;
    {
      auto fields = inner->fields.lock_or_fatal();
      if (fields->generation != generation) co_return;
      fields->status = reading.status;
      fields->error = reading.error;
      if (fields->config) tunnel_id = fields->config->tunnel_id;
    }
    // A failure was told already, by the supervisor's own event with its text.
    if (reading.status == GatewayStatus::Error) continue;
    Json payload{{"status", gateway_status_text(reading.status)}, {"tunnelId", tunnel_id}};
    if (reading.error) payload["error"] = *reading.error;
    if (auto events = inner->events()) (void)events->emit(kStatusChanged, payload);
  }
}

}  // namespace

GatewayController::GatewayController(shell::App& app) : inner_(std::make_shared<Inner>(app)) {}

GatewayController::~GatewayController() {
  {
    auto fields = inner_->fields.lock();
    if (fields.ok()) stop_session(**fields);
  }
}

void GatewayController::set_command_runner(std::shared_ptr<RemoteCommandRunner> runner) {
  inner_->fields.lock_or_fatal()->runner = std::move(runner);
}

void GatewayController::set_session_settings(GatewaySessionSettings settings) {
  inner_->fields.lock_or_fatal()->settings = settings;
}

ports::GatewayStateView GatewayController::state_snapshot() { return snapshot_of(*inner_->fields.lock_or_fatal()); }

Result<ports::GatewayStateView> GatewayController::set_enabled(bool enabled, std::optional<GatewayConfig> config) {
  auto fields = inner_->fields.lock_or_fatal();
  if (!enabled) {
    stop_session(*fields);
    bump(fields->generation);
    fields->enabled = false;
    fields->config.reset();
    fields->credentials.clear();
    fields->status = GatewayStatus::Disabled;
    fields->error.reset();
    if (auto events = inner_->events()) (void)events->emit(kStatusChanged, Json{{"status", "disabled"}});
    return snapshot_of(*fields);
  }

  if (!config) return Err("Gateway config is required when enabling remote control.");
  if (is_blank(config->tunnel_id)) return Err("Gateway tunnelId is required when enabling remote control.");
  if (Status address = check_broker_address(config->broker_url); !address.ok()) return Err(address.error());

  stop_session(*fields);
  bump(fields->generation);
  fields->enabled = true;
  fields->config = *config;
  fields->status = GatewayStatus::Connecting;
  fields->error.reset();

  auto inbox = std::make_shared<SessionInbox>();
  auto channel = std::make_shared<StatusChannel>();
  StatusSender kept(channel);
  StatusSender for_supervisor(channel);

  auto watch = [weak = std::weak_ptr<Inner>(inner_), channel, generation = fields->generation]() {
    return watch_status(weak, channel, generation);
  };
  // The runtime owns both tasks: its shutdown cancels them and waits for their end.
  inner_->app.runtime().spawn(std::move(watch));

  BrokerSessionLinks links;
  links.runtime = &inner_->app.runtime();
  links.events = inner_->events();
  links.runner = fields->runner;
  links.pid = fields->settings.pid;
  links.time_scale = fields->settings.time_scale;
  auto supervise = [config = *config, inbox, status = std::move(for_supervisor), links = std::move(links)]() mutable {
    return run_broker_supervisor(std::move(config), inbox, std::move(status), std::move(links));
  };
  inner_->app.runtime().spawn(std::move(supervise));

  fields->session = RunningSession{inbox, std::move(kept)};
  return snapshot_of(*fields);
}

Status GatewayController::send_presence(Json payload) {
  auto fields = inner_->fields.lock_or_fatal();
  if (!fields->session) return Err("Gateway broker worker is not running.");
  if (!fields->session->inbox->push_presence(std::move(payload))) return Err("Gateway presence channel is closed.");
  return {};
}

std::optional<Json> GatewayController::window_session_credentials(const std::optional<std::string>& window_label) {
  const std::string label = normalize_window_label(window_label);
  auto fields = inner_->fields.lock_or_fatal();
  auto found = fields->credentials.find(label);
  if (found == fields->credentials.end()) return std::nullopt;
  return found->second;
}

void GatewayController::set_session_credentials(const std::optional<std::string>& window_label,
                                                std::optional<Json> credentials) {
  const std::string label = normalize_window_label(window_label);
  auto fields = inner_->fields.lock_or_fatal();
  if (credentials && !credentials->is_null()) {
    fields->credentials.insert_or_assign(label, std::move(*credentials));
  } else {
    fields->credentials.erase(label);
  }
}

std::vector<ports::GatewayProject> GatewayController::list_projects() {
  auto& lanes = inner_->app.state().get<lanes::ChatLaneHost>();
  auto windows = inner_->app.state().try_get<ports::WindowDirectory>();
  const std::string focused = windows ? lanes::focused_window_label(*windows) : std::string("main");
  auto stores = inner_->app.state().try_get<brain::HistoryStores>();
  if (!stores) {
    brain::HistoryStores own;
    return list_gateway_projects(lanes, focused, own);
  }
  return list_gateway_projects(lanes, focused, *stores);
}

void GatewayController::post_host_turn_bus_message(const std::string& action, const Json& body) {
  const std::string clean = trimmed(action);
  if (clean.empty()) return;
  auto fields = inner_->fields.lock();
  if (!fields.ok()) return;
  if (!(*fields)->session) return;
  (void)(*fields)->session->inbox->push_event(
      GatewayEvent{kMirroredTurnEvent, mirrored_turn_event_json(MirroredTurnEvent{clean, body})});
}

void GatewayController::reset() {
  std::shared_ptr<RemoteCommandRunner> runner;
  {
    auto fields = inner_->fields.lock_or_fatal();
    stop_session(*fields);
    fields->enabled = false;
    fields->config.reset();
    fields->credentials.clear();
    fields->status = GatewayStatus::Disabled;
    fields->error.reset();
    runner = std::move(fields->runner);
  }
  // The runner may hold the controller; it is let go of outside the lock.
  runner.reset();
}

}  // namespace quorvex::gateway
