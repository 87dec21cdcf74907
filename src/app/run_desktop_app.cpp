#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string_view>
#include <thread>

#include "analytics/message_sent_event.h"
#include "analytics/referral_report.h"
#include "analytics/report_post.h"
#include "app/agent_browser_setup.h"
#include "app/allocator_tuning.h"
#include "app/cli_interrupt.h"
#include "app/cli_output.h"
#include "app/cli_shim.h"
#include "app/cli_trace_file.h"
#include "app/context_thread.h"
#include "app/desktop_app.h"
#include "app/exit_signals.h"
#include "app/local_file_access.h"
#include "app/menu_handler.h"
#include "app/native_audio_setup.h"
#include "app/relaunch.h"
#include "app/run_events.h"
#include "app/setup_hook.h"
#include "app/shell_ports.h"
#include "app/single_instance.h"
#include "app/terminal_jail.h"
#include "app/terminal_shutdown.h"
#include "app/time_scale_setting.h"
#include "app/turn_services_setup.h"
#include "app/workspace_watching.h"
#include "brain/history_stores.h"
#include "cli/cli_client.h"
#include "cli/cli_invocation.h"
#include "cli/desktop_app_launcher.h"
#include "commands/dispatch_invoke.h"
#include "agent/start/turn_starter.h"
#include "gateway/remote/remote_turn_services.h"
#include "platform/host_platform_facts.h"
#include "http/transfer_loop.h"
#include "lanes/chat_lane_host.h"
#include "mcp/mcp_registry.h"
#include "mcp/mcp_secret_store.h"
#include "mcp/mcp_setup_job.h"
#include "peer/core/peer_session_file.h"
#include "plugins/deep_link/deep_link_plugin.h"
#include "plugins/deep_link/deep_link_urls.h"
#include "plugins/plugins.h"
#include "llm/provider_key_store.h"
#include "llm/provider_settings.h"
#include "registry/app_registry.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "support/diag.h"
#include "support/fatal.h"
#include "support/heap.h"
#include "system/install_id.h"
#include "agent/core/house_tool_seating_host.h"
#include "agent/core/window_terminal_hosts.h"
#include "agent/turn/host_provider_seat.h"
#include "registry/host_turn_dispatch.h"
#include "workspace/ai_file_policy.h"
#include "workspace/concern_snapshot_cache.h"
#include "workspace/edit_attribution.h"
#include "workspace/tree_generations.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::app {
namespace {

constexpr int kContextFailedExitCode = 101;

// A full index build walks the workspace folder and sorts its token index on this many threads: one
// per CPU, at most 8 (12 and 16 walked no faster than 8 in the index benchmark).
std::size_t index_build_threads() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8); }

// The folder the process runs in, where a command-line wrapper session starts when the window names none.
Result<std::filesystem::path> process_folder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return Err(error.message());
  return folder;
}

void write_out(std::string_view text) { write_cli_out(text); }

// What goes to a terminal on standard error never steers it either: an error may carry words of a
// provider's or the app's answer.
void write_err(std::string_view text) {
  static const bool terminal = ::isatty(STDERR_FILENO) == 1;
  if (terminal) {
    diag::raw(terminal_safe_text(text));
  } else {
    diag::raw(text);
  }
}

// What the exit codes of a start that ended early say (start_desktop_app).
cli::AppExitReading read_start_exit_code(int exit_code) {
  cli::AppExitReading reading;
  switch (exit_code) {
    case kNoWindowExitCode:
      reading.meaning = "it found no display to open its window on";
      reading.advice =
          "Run the command where Quorvex can open its window (a desktop session, with DISPLAY or "
          "WAYLAND_DISPLAY set), or start Quorvex there first, then retry.";
      break;
    case kNotTheInstanceExitCode:
      // Mostly another instance on the same data folder, which may yet answer; else the start could
      // not tell (its own line on standard error says why).
      reading.meaning = "it found another instance on its data folder, or could not tell";
      reading.another_instance = true;
      break;
    case kContextFailedExitCode: reading.meaning = "its application context could not be built"; break;
    default: break;
  }
  return reading;
}

// What the command-line client reaches of this computer: the running instance's peer session file,
// the download page it names when no instance answers, this executable to start one, and the
// process's standard streams.
cli::CliClientSetup cli_client_setup(const StartEnvironment& environment) {
  cli::CliClientSetup setup;
  if (!environment.paths.config.empty()) setup.session_file = environment.paths.config / peer::kPeerSessionFileName;
  if (environment.settings.download_page_url) setup.download_page_url = *environment.settings.download_page_url;
  setup.launch_app = []() -> Result<cli::AppEndingWatch> {
    auto started = cli::launch_desktop_app(program_to_start());
    if (!started.ok()) return Err(started);
    return cli::AppEndingWatch([app = std::make_shared<cli::StartedDesktopApp>(*started)] { return app->ending(); });
  };
  setup.read_exit_code = read_start_exit_code;
  if (environment.cli_trace_file) setup.trace = cli_trace_file(*environment.cli_trace_file);
  setup.output.out = write_out;
  setup.output.err = write_err;
  return setup;
}

int answer_command_line(const cli::CliParseOutcome& outcome) {
  if (std::holds_alternative<cli::CliHelpRequest>(outcome)) {
    write_out(cli::cli_usage_text());
    return 0;
  }
  if (std::holds_alternative<cli::CliVersionRequest>(outcome)) {
    write_out(cli::cli_version_text(QUORVEX_VERSION));
    return 0;
  }
  if (const auto* error = std::get_if<cli::CliUsageError>(&outcome)) {
    write_err(cli::cli_error_block(error->message));
    write_out(cli::cli_usage_text());
    return 1;
  }
  if (const auto* unknown = std::get_if<cli::CliUnknownCommand>(&outcome)) {
    write_err(cli::cli_error_block(unknown->message));
    write_out(cli::cli_usage_text());
    return cli::kUnknownCommandExitCode;
  }
  const auto& invocation = std::get<cli::CliInvocation>(outcome);
  // A folder that is not there is said before anything else is printed or started.
  if (Status folder = cli::check_cli_folder(invocation.folder); !folder.ok()) {
    write_err(cli::cli_error_block(folder.error()));
    return 1;
  }
  CliInterruptNotice interrupt_notice;
  auto result = cli::run_cli_command(invocation, cli_client_setup(read_start_environment()));
  std::fflush(stdout);
  if (!result.ok()) {
    write_err(cli::cli_error_block(result.error()));
    return 1;
  }
  return *result;
}

// The command line's answer and exit code; an answer that could not be written is a failure that
// says why, whatever the command itself came to.
int run_command_line(const std::vector<std::string>& args) {
  guard_standard_streams();
  const int code = answer_command_line(cli::parse_command_line(args, cli::working_dir_or_dot()));
  std::fflush(stdout);
  if (const std::optional<std::string> failure = cli_out_failure()) {
    write_err(cli::cli_error_block(cli_out_failure_text(*failure)));
    return code == 0 ? 1 : code;
  }
  return code;
}

// No arguments, or one of the app's own addresses first (`quorvex://app…`, as the desktop's URL
// handler and a second start hand them over): the window opens and the deep-link plugin takes the
// addresses. Anything else is the command line's, another `quorvex:` address among it.
bool opens_the_window(const std::vector<std::string>& args) {
  return args.empty() || (plugins::deep_link::is_deep_link(args.front(), {std::string(kDeepLinkScheme)}) &&
                          cli::is_app_address(args.front()));
}

Result<app::AppContext> build_context_or_report(const StartEnvironment& environment) {
  auto context =
      build_app_context_on_large_stack(environment.settings.update_endpoint, environment.settings.update_public_key);
  if (!context.ok()) diag::line(diag::kDesktop, "application context failed during creation: " + context.error());
  return context;
}

// Where the URL handler is registered: the desktop's own folders.
std::optional<plugins::deep_link::RegistrationPaths> url_handler_registration(const StartEnvironment& environment) {
  if (environment.desktop_data_home.empty() || environment.desktop_config_home.empty()) return std::nullopt;
  return plugins::deep_link::RegistrationPaths{environment.desktop_data_home / "applications",
                                               environment.desktop_config_home / "mimeapps.list",
                                               program_to_start().value_or(std::filesystem::path())};
}

void install_settings(const ports::AppSettings& settings) {
  llm::install_provider_endpoints(
      llm::provider_endpoints_with(settings.openrouter_url, settings.house_base_url, settings.owner_catalog_host));
}

// The MCP session registry, and the credential store and setup-job settings of the MCP setup folder
// (`mcp-setup` in the data folder; without a data folder neither is registered and their commands
// say so).
void register_mcp_state(shell::StateRegistry& state, const StartEnvironment& environment,
                        const std::shared_ptr<http::TransferLoop>& transfers,
                        std::shared_ptr<platform::JailProbe> jail) {
  const std::string search_path = environment.settings.search_path.value_or("");
  mcp::McpClientServices services;
  services.transfers = transfers->client();
  services.search_path = search_path;
  services.jail = std::move(jail);
  services.agent_writable = agent_writable_lookup(state, environment);
  state.manage(mcp::new_mcp_registry(std::move(services)));
  if (environment.paths.data.empty()) return;
  const std::filesystem::path setup_root = environment.paths.data / "mcp-setup";
  state.manage(std::make_shared<mcp::McpSecretStore>(setup_root));
  state.manage(std::make_shared<llm::ProviderKeyStore>(environment.paths.data / "credentials"));
  state.manage(std::make_shared<mcp::McpSetupSettings>(mcp::McpSetupSettings{
      setup_root, environment.settings.mcp_builder.value_or(mcp::kDefaultBuilderProgram), search_path,
      agent_writable_lookup(state, environment)}));
}

// The address of a report on the service a setting names; none when the setting is unset or its
// address is refused (said once, here).
std::optional<std::string> report_address_or_say(const std::optional<std::string>& service, std::string_view path,
                                                 std::string_view tag) {
  Result<std::optional<std::string>> address = analytics::report_address(service, path);
  if (address.ok()) return *address;
  diag::line(tag, address.error());
  return std::nullopt;
}

// The analytics service as every window's page is told it: the setting's base address when a report
// may go there, else none (a refused address is said once, by the reporters).
std::optional<std::string> page_analytics_address(const std::optional<std::string>& service) {
  Result<std::optional<std::string>> address = analytics::report_address(service, "");
  return address.ok() ? *address : std::nullopt;
}

// The reports a window's turn start makes to the maker's services: the sent message and the
// referral, each sent only when its setting names the service.
void register_reporters(shell::StateRegistry& state, const ports::AppSettings& settings,
                        const std::shared_ptr<system::InstallIdentity>& identity) {
  state.manage(std::make_shared<analytics::MessageSentReporter>(
      report_address_or_say(settings.analytics_url, analytics::kAnalyticsEventPath, diag::kAnalytics),
      QUORVEX_VERSION, identity));
  state.manage(std::make_shared<analytics::ReferralReporter>(
      report_address_or_say(settings.referral_url, analytics::kReferralQualifyPath, diag::kDesktopInstall),
      identity));
}

void register_managed_state(shell::App& app, const StartEnvironment& environment) {
  auto& state = app.state();
  manage_shell_ports(app);
  state.manage(std::make_shared<ports::AppPaths>(environment.paths));
  state.manage(std::make_shared<ports::AppSettings>(environment.settings));
  auto index_locks = std::make_shared<workspace::WorkspaceIndexLocks>(index_build_threads());
  auto generations = std::make_shared<workspace::TreeGenerations>();
  auto attribution = std::make_shared<workspace::EditAttribution>();
  auto registry = std::make_shared<registry::AppRegistry>(environment.paths);
  // A window that attaches a workspace starts watching it; the terminals it ran in the workspace it
  // leaves are stopped.
  registry->set_watch_starter(
      [&app, start_watching = make_workspace_watch_starter(workspace::WorkspaceChangeServices{
                 environment.paths, index_locks, generations, attribution, state.try_get<ports::EventSink>()})](
          const std::string& label, const std::filesystem::path& root) {
        stop_window_terminals(app, label);
        return start_watching(label, root);
      });
  registry->set_process_folder(process_folder());
  state.manage(registry);
  state.manage(std::make_shared<brain::HistoryStores>());
  state.manage(index_locks);
  state.manage(std::make_shared<workspace::AiFilePolicyMemory>());
  state.manage(std::make_shared<workspace::ConcernSnapshotCache>());
  state.manage(generations);
  state.manage(attribution);
  state.manage(lanes::new_chat_lane_host(environment.paths));
  state.manage(std::make_shared<tools::HouseToolSeatingHost>());
  // What the kernel offers to jail terminal commands and contain MCP servers, probed on first use.
  auto jail = make_jail_probe(environment, agent_writable_lookup(state, environment));
  probe_jail_in_background(app, jail);
  state.manage(std::make_shared<tools::WindowTerminalHosts>(terminal_host_settings(app, environment, jail)));
  state.manage(std::make_shared<turn::HostProviderSeat>());
  register_native_audio(app, time_scale_setting(environment.settings.audio_time_scale));
  // The loop that drives the application's long HTTP exchanges on its own thread: the model
  // exchanges of turns and their tools, MCP sessions over HTTP.
  // Its thread ends when it has nothing to drive; the ended thread is joined on the blocking pool.
  auto transfers = std::make_shared<http::TransferLoop>(http::TransferLoopOptions{app.runtime().serial_executor()});
  state.manage(transfers);
  register_mcp_state(state, environment, transfers, jail);
  register_agent_browser(app, environment.settings, environment.paths.home, agent_unreachable_folders(app, environment));
  state.manage(orchestrator::table::new_orchestrator_host_controller());
  state.manage(std::make_shared<turn::HostTurnDispatch>(turn::new_host_turn_dispatch()));
  state.manage(std::make_shared<start::TurnStarter>([] { return platform::read_host_platform_facts(); }));
  // Every turn runs among these services, built once the state they reach is registered; the phone's
  // chat turns run among the same ones as the window's.
  host_turn::HostTurnServices turn_services = app_turn_services(app, environment.settings);
  state.manage(std::make_shared<host_turn::HostTurnServices>(turn_services));
  state.manage(std::make_shared<gateway::remote::RemoteTurnServices>(
      gateway::remote::RemoteTurnServices{std::move(turn_services)}));
  std::shared_ptr<system::InstallIdentity> identity;
  if (auto data = app.app_data_dir(); data.ok()) {
    identity = std::make_shared<system::InstallIdentity>(*data);
    state.manage(identity);
  } else {
    diag::line(diag::kDesktopInstall, "Quorvex app data dir unavailable: " + data.error());
  }
  register_reporters(state, environment.settings, identity);
}

}  // namespace

std::unique_ptr<shell::App> build_desktop_app(std::unique_ptr<shell::Backend> backend,
                                              app::AppContext context,
                                              std::vector<std::string> process_args,
                                              std::optional<std::filesystem::path> deep_link_socket,
                                              const StartEnvironment& environment) {
  set_heap_limits();
  auto shared_context = std::make_shared<app::AppContext>(std::move(context));
  const auto& settings = shared_context->config;
  std::unique_ptr<shell::App> app;
  try {
    const ports::AppSettings& remote = environment.settings;
    app = std::make_unique<shell::App>(
        std::move(backend),
        shell::AppIdentity{settings.product_name, settings.identifier, settings.version, environment.desktop_data_home,
                           shell::bridge::RemoteControlAddresses{remote.remote_broker_url, remote.remote_registry_url,
                                                                 remote.remote_page_url},
                           page_analytics_address(remote.analytics_url)});
    install_settings(environment.settings);

    app->add_plugin(plugins::make_deep_link_plugin(settings.deep_link_settings, std::move(process_args),
                                                   url_handler_registration(environment),
                                                   std::move(deep_link_socket)));
    app->add_plugin(plugins::make_process_plugin());
    app->add_plugin(plugins::make_store_plugin());
    // The updater is registered with the others, before any window exists, so
    // its page interface reaches the main window's page as well.
    app->add_plugin(plugins::make_updater_plugin(settings.updater_settings, settings.version));

    register_managed_state(*app, environment);
    app->state().manage(shared_context);
    serve_local_files(*app);

    app->set_setup_hook([shared_context](shell::App& running) {
      return setup_desktop_app(running, *shared_context);
    });
    app->set_menu_handler([](shell::App& running, const std::string& id) { handle_menu_event(running, id); });
    app->set_invoke_handler([](shell::InvokeCall& call) { return commands::dispatch_invoke(call); });
    app->set_run_event_handler([](shell::App& running, shell::RunEvent event) { on_run_event(running, event); });
  } catch (const std::exception& error) {
    fatal(std::string("error while building Quorvex: ") + error.what());
  }
  return app;
}

std::unique_ptr<shell::App> build_desktop_app(std::unique_ptr<shell::Backend> backend,
                                              const StartEnvironment& environment) {
  auto context = build_context_or_report(environment);
  if (!context.ok()) std::exit(kContextFailedExitCode);
  std::optional<std::filesystem::path> socket;
  if (auto paths = instance_paths_for(environment)) socket = paths->deep_link_socket;
  return build_desktop_app(std::move(backend), std::move(context).value(), {}, std::move(socket), environment);
}

DesktopStart start_desktop_app(std::vector<std::string> process_args, const BackendFactory& make_backend,
                               const StartEnvironment& environment) {
  set_heap_limits();
  DesktopStart start;
  auto context = build_context_or_report(environment);
  if (!context.ok()) {
    start.exit_code = kContextFailedExitCode;
    return start;
  }
  auto paths = instance_paths_for(environment);
  if (!paths) {
    diag::line(diag::kDesktop, "Quorvex cannot start: " + paths.error());
    start.exit_code = kNotTheInstanceExitCode;
    return start;
  }
  // Nothing is written before this point: the claim decides whether this
  // process may write the data folder at all.
  const auto links = plugins::deep_link::deep_links_in(
      process_args, plugins::deep_link_schemes_or_none(context->config.deep_link_settings));
  auto claim = claim_instance(*paths, links);
  if (!claim.lock) {
    start.exit_code = claim.exit_code;
    return start;
  }
  auto backend = make_backend();
  if (!backend.ok()) {
    diag::line(diag::kDesktop, "Quorvex cannot open its window: " + backend.error() + ".");
    start.exit_code = kNoWindowExitCode;
    return start;  // the claim ends with the start: the lock is let go
  }
  start.lock = std::move(claim.lock);
  // A restart starts without the links this start was handed: they were handled by this start.
  std::vector<std::string> relaunch_args;
  for (const std::string& arg : process_args) {
    if (std::find(links.begin(), links.end(), arg) == links.end()) relaunch_args.push_back(arg);
  }
  start.relaunch = relaunch_as_started(std::move(relaunch_args));
  start.app = build_desktop_app(std::move(backend).value(), std::move(context).value(), std::move(process_args),
                                paths->deep_link_socket, environment);
  start.app->set_restart_check([relaunch = start.relaunch] { return relaunch_possible(relaunch); });
  return start;
}

int end_desktop_start(DesktopStart& start, int code) {
  const bool relaunch = start.app && start.app->restart_requested();
  start.app.reset();  // its clean-up still belongs to the instance that holds the lock
  if (!relaunch) return code;
  start.lock.reset();  // the new start claims the data folder itself
  diag::line(diag::kDesktop, relaunch_in_place(start.relaunch).error());
  return kRestartFailedExitCode;
}

int run_built_app(shell::App& app) {
  shell::WindowConfig main_window = app.state().get<app::AppContext>().config.main_window;
  main_window.label = "main";
  ExitSignals exit_signals(app);
  return app.run({main_window});
}

int run_desktop_app(int argc, char** argv, const WindowBackendFactory& make_backend) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  const bool window = opens_the_window(args);
  settle_allocator_tunables(argv);
  if (!window) return run_command_line(args);

  const StartEnvironment environment = read_start_environment();
  if (environment.testing.automation) diag::line(diag::kDesktop, "automation is allowed (QUORVEX_AUTOMATION=1)");
  auto start = start_desktop_app(
      std::move(args), [&] { return make_backend(environment.testing); }, environment);
  if (!start.app) return start.exit_code;
  return end_desktop_start(start, run_built_app(*start.app));
}

}  // namespace quorvex::app
