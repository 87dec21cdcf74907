#pragma once
// A headless chromium of its own for the layout tests, driven over the DevTools protocol: one page
// target, its WebSocket, commands sent and answered in turn. The browser runs in its own process
// group with its own profile folder and is ended with its group when the page goes.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/json.h"
#include "support/result.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace quorvex::layout_audit::test_nodes {

class HeadlessChromiumPage {
 public:
  static constexpr const char* kChromium = "/usr/bin/chromium";

  HeadlessChromiumPage() = default;
  HeadlessChromiumPage(const HeadlessChromiumPage&) = delete;
  HeadlessChromiumPage& operator=(const HeadlessChromiumPage&) = delete;
  ~HeadlessChromiumPage() {
    if (socket_) {
      boost::system::error_code ignored;
      socket_->next_layer().close(ignored);
    }
    if (pid_ > 0) {
      ::kill(-pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

  // Starts the browser and opens one page target of `width` x `height` CSS px.
  Status open(int width, int height) {
    std::vector<std::string> args = {kChromium,
                                     "--headless=new",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--remote-debugging-port=0",
                                     "--user-data-dir=" + profile_.path().string(),
                                     "about:blank"};
    if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawn(&pid_, kChromium, &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
      pid_ = -1;
      return Err("chromium did not start");
    }
    // The browser writes its port and the browser target's path once it listens.
    const std::filesystem::path active = profile_.path() / "DevToolsActivePort";
    std::string port;
    std::string browser_path;
    for (int i = 0; i < 1200 && browser_path.empty(); ++i) {
      std::ifstream in(active);
      if (in && std::getline(in, port) && std::getline(in, browser_path)) break;
      browser_path.clear();
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return Err("chromium ended before it listened");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (browser_path.empty()) return Err("chromium wrote no DevToolsActivePort");
    port_ = port;
    Status browser = connect(browser_path);
    if (!browser) return browser;
    Result<Json> target = command("Target.createTarget", {{"url", "about:blank"}});
    if (!target) return Err(target);
    const std::string target_id = (*target)["result"]["targetId"].get<std::string>();
    Status page = connect("/devtools/page/" + target_id);
    if (!page) return page;
    // Focus emulation lets the focus probe see focus styles although no window has the focus.
    for (auto [method, params] :
         {std::pair<const char*, Json>{"Page.enable", Json::object()},
          std::pair<const char*, Json>{"Emulation.setFocusEmulationEnabled", {{"enabled", true}}},
          std::pair<const char*, Json>{
              "Emulation.setDeviceMetricsOverride",
              {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}}}}) {
      Result<Json> done = command(method, params);
      if (!done) return Err(done);
    }
    return {};
  }

  // Loads the address and waits for its load event.
  Status navigate(const std::string& url) {
    Result<Json> sent = command("Page.navigate", {{"url", url}});
    if (!sent) return Err(sent);
    while (true) {
      Result<Json> message = read();
      if (!message) return Err(message);
      if ((*message).value("method", "") == "Page.loadEventFired") return {};
    }
  }

  // Sends one command and returns its whole reply message (events before it are dropped).
  Result<Json> command(const std::string& method, const Json& params) {
    const int id = ++next_id_;
    const Json message = {{"id", id}, {"method", method}, {"params", params}};
    boost::system::error_code error;
    socket_->write(boost::asio::buffer(message.dump()), error);
    if (error) return Err("DevTools write: " + error.message());
    while (true) {
      Result<Json> reply = read();
      if (!reply) return reply;
      if (reply->value("id", 0) == id) {
        if (reply->contains("error")) return Err(method + ": " + (*reply)["error"].dump());
        return reply;
      }
    }
  }

 private:
  Status connect(const std::string& path) {
    if (socket_) {
      boost::system::error_code ignored;
      socket_->next_layer().close(ignored);
    }
    socket_ = std::make_unique<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>>(io_);
    boost::system::error_code error;
    const auto endpoint =
        boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(port_)));
    socket_->next_layer().connect(endpoint, error);
    if (error) return Err("DevTools connect: " + error.message());
    socket_->read_message_max(256u << 20);
    socket_->handshake("127.0.0.1:" + port_, path, error);
    if (error) return Err("DevTools handshake: " + error.message());
    return {};
  }

  Result<Json> read() {
    boost::beast::flat_buffer buffer;
    boost::system::error_code error;
    socket_->read(buffer, error);
    if (error) return Err("DevTools read: " + error.message());
    return parse_json(boost::beast::buffers_to_string(buffer.data()));
  }

  quorvex::testing::TempDir profile_;
  pid_t pid_ = -1;
  std::string port_;
  boost::asio::io_context io_;
  std::unique_ptr<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>> socket_;
  int next_id_ = 0;
};

}  // namespace quorvex::layout_audit::test_nodes
