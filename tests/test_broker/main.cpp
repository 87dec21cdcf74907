// The test broker as a program of its own, for page tests that drive a phone page in a browser:
//
//   quorvex-test-broker [--port N] [--static <dir>] [--tls <folder>] [--heartbeat-ms N] [--refuse-desktops STATUS]
//
// It prints "listening <port>" on stdout once it accepts connections on 127.0.0.1, and serves until
// its stdin closes or it gets SIGTERM (or SIGINT). With --tls it writes the test CA and the server's
// certificate into <folder> and serves wss:// and https://. With --refuse-desktops it answers every
// desktop's upgrade with that HTTP status (503, say).

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "testing/test_broker.h"

namespace {

int usage() {
  std::cerr << "usage: quorvex-test-broker [--port N] [--static <dir>] [--tls <folder>] [--heartbeat-ms N] "
               "[--refuse-desktops STATUS]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  quorvex::testing::TestBrokerOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (flag == "--port") {
      unsigned port = 0;
      const auto parsed = std::from_chars(value.data(), value.data() + value.size(), port);
      if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() || port > 65535) return usage();
      options.port = static_cast<unsigned short>(port);
    } else if (flag == "--static") {
      options.static_folder = value;
    } else if (flag == "--tls") {
      options.tls = true;
      options.tls_folder = value;
    } else if (flag == "--heartbeat-ms") {
      long long milliseconds = 0;
      const auto parsed = std::from_chars(value.data(), value.data() + value.size(), milliseconds);
      if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size()) return usage();
      options.heartbeat_interval_ms = milliseconds;
    } else if (flag == "--refuse-desktops") {
      unsigned status = 0;
      const auto parsed = std::from_chars(value.data(), value.data() + value.size(), status);
      if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() || status < 100 || status > 599) {
        return usage();
      }
      options.desktop_upgrade_status = status;
    } else {
      return usage();
    }
  }

  // The signals are taken by sigwait below; every thread started from here on inherits the mask.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  try {
    quorvex::testing::TestBroker broker(std::move(options));
    std::cout << "listening " << broker.port() << std::endl;

    std::thread stdin_watch([] {
      char buffer[256];
      while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
      }
      kill(getpid(), SIGTERM);
    });
    stdin_watch.detach();

    int signal_number = 0;
    sigwait(&ending, &signal_number);
  } catch (const std::exception& error) {
    std::cerr << "quorvex-test-broker: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
