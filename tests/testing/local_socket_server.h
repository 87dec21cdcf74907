#pragma once
// A unix socket server for tests that stands in for a service of the user's session (a terminal
// multiplexer, a message bus, a key agent, a display server): it listens on a path or on an
// abstract name and answers every connection with one line, then closes it. It serves on a thread
// of its own until the object goes.
//
//   LocalSocketServer bus = LocalSocketServer::at_path(folder / "bus", "served\n");
//   LocalSocketServer x = LocalSocketServer::abstract("quorvex-test-x", "served\n");

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace quorvex::testing {

class LocalSocketServer {
 public:
  // Throws when the socket cannot be made, bound or listened on.
  static std::unique_ptr<LocalSocketServer> at_path(const std::filesystem::path& path, std::string answer);
  // `name` without the leading NUL byte of the abstract namespace.
  static std::unique_ptr<LocalSocketServer> abstract(const std::string& name, std::string answer);

  ~LocalSocketServer();
  LocalSocketServer(const LocalSocketServer&) = delete;
  LocalSocketServer& operator=(const LocalSocketServer&) = delete;

  // How many connections it has answered.
  int answered() const { return answered_.load(); }

 private:
  LocalSocketServer(int listener, std::string answer);
  void serve();

  int listener_;
  int stop_;  // an eventfd that ends the serving thread
  std::string answer_;
  std::atomic<int> answered_ = 0;
  std::filesystem::path path_;  // removed when the server goes; empty for an abstract name
  std::thread thread_;
};

}  // namespace quorvex::testing
