#include "app/peer_setup.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <thread>

#include "app/coding_window.h"
#include "app/workspace_window.h"
#include "commands/core/roduzazed_host_of.h"
#include "commands/core/service_context.h"

namespace quorvex::app {

std::shared_ptr<const peer::PeerServices> peer_services(shell::App& app) {
  return std::make_shared<const peer::PeerServices>(
      peer::PeerServices{commands::roduzazed_host_services(app), commands::desk_context(app),
                         std::make_shared<const ShellCodingWindows>(app, open_workspace_window)});
}

namespace {

bool read_port(std::string_view text, std::uint16_t& port) {
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, port);
  return error == std::errc() && at == end;
}

}  // namespace

std::size_t peer_server_threads(unsigned processors) { return std::clamp<std::size_t>(processors / 4, 1, 4); }

peer::PeerServerOptions peer_server_options(const ports::AppSettings& settings) {
  peer::PeerServerOptions options;
  options.threads = peer_server_threads(std::thread::hardware_concurrency());
  if (!settings.peer_ports) return options;
  const std::string_view text = *settings.peer_ports;
  if (text == "0") {
    options.first_port = options.last_port = 0;
    return options;
  }
  const auto dash = text.find('-');
  std::uint16_t first = 0;
  std::uint16_t last = 0;
  if (dash == std::string_view::npos || !read_port(text.substr(0, dash), first) ||
      !read_port(text.substr(dash + 1), last) || first == 0 || last < first) {
    return options;
  }
  options.first_port = first;
  options.last_port = last;
  return options;
}

}  // namespace quorvex::app
