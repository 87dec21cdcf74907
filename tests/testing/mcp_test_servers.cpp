#include "testing/mcp_test_servers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "testing/child_process.h"
#include "testing/local_http_server.h"
#include "testing/process_files.h"

extern char** environ;

namespace quorvex::testing {

namespace {

namespace fs = std::filesystem;

}  // namespace

std::optional<fs::path> node_program() {
  const std::string path = search_path();
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const fs::path candidate = fs::path(path.substr(start, end - start)) / "node";
    if (!candidate.parent_path().empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<McpTestServers> mcp_test_servers() {
  auto node = node_program();
  if (!node) return std::nullopt;
  const fs::path modules = fs::path(QUORVEX_SOURCE_DIR) / "tests/mcp/servers/node_modules/@modelcontextprotocol";
  McpTestServers servers{*node, modules / "server-everything/dist/index.js",
                         modules / "server-filesystem/dist/index.js", modules / "conformance/dist/index.js"};
  for (const fs::path& script : {servers.everything, servers.filesystem, servers.conformance}) {
    if (!fs::exists(script)) return std::nullopt;
  }
  return servers;
}

fs::path mcp_fixture(const std::string& name) { return fs::path(QUORVEX_SOURCE_DIR) / "tests/mcp/fixtures" / name; }

EverythingHttpServer::EverythingHttpServer(const McpTestServers& servers, const std::string& transport,
                                           unsigned short port) {
  // A free port is only free when it is chosen: another test's server may take it before this one
  // listens, and this one then ends unable to listen. A port chosen here is chosen again then.
  constexpr int kAttempts = 5;
  for (int attempt = 1; !listen(servers, transport, port != 0 ? port : free_local_port()); ++attempt) {
    if (port != 0 || attempt == kAttempts) throw std::runtime_error("server-everything ended before it listened");
  }
  url_ = "http://127.0.0.1:" + std::to_string(port_) + (transport == "sse" ? "/sse" : "/mcp");
}

bool EverythingHttpServer::listen(const McpTestServers& servers, const std::string& transport, unsigned short port) {
  port_ = port;
  // A child holds what this process holds until it runs the server, so a listener found here now
  // would look like the server's own below.
  if (port_listeners(::getpid(), port) != PortListeners::kNone) return false;
  // Everything the child needs is made before the fork: it only calls what is safe there.
  std::vector<std::string> environment{"PORT=" + std::to_string(port)};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with("PORT=")) continue;
    environment.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments{servers.node.string(), servers.everything.string(), transport};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setpgid(0, 0);
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);
  // Ready when the server listens and no other program does: one listening on 127.0.0.1 would take
  // the connections meant for the server, which listens on every address.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (PortListeners listeners; (listeners = port_listeners(pid_, port)) != PortListeners::kOnlyTheProcess;) {
    int status = 0;
    if (listeners == PortListeners::kOthers) end_server();
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("server-everything did not listen");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

EverythingHttpServer::~EverythingHttpServer() { end_server(); }

void EverythingHttpServer::end_server() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  for (int attempt = 0; attempt < 200; ++attempt) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::vector<pid_t> processes_with_environment(const std::string& marker) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto stat = read_process_stat(entry.path());
    if (!stat || stat->state == 'Z' || stat->state == 'X') continue;
    // The processes of the jail a server runs in carry its environment too; they are not the server.
    if (stat->name == "bwrap") continue;
    const std::string text = read_process_file(entry.path() / "environ");
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\0', start);
      if (end == std::string::npos) end = text.size();
      if (text.compare(start, end - start, marker) == 0) {
        found.push_back(static_cast<pid_t>(std::stol(name)));
        break;
      }
      start = end + 1;
    }
  }
  return found;
}

Json McpProcessMarker::node_server(const McpTestServers& servers, const std::string& id,
                                   std::vector<std::string> args, Json env) const {
  env[kMcpMarkerVariable] = value;
  return Json{{"id", id},
              {"name", "Server " + id},
              {"command", servers.node.string()},
              {"args", std::move(args)},
              {"env", std::move(env)}};
}

std::vector<pid_t> McpProcessMarker::processes() const {
  return processes_with_environment(std::string(kMcpMarkerVariable) + "=" + value);
}

}  // namespace quorvex::testing
