#pragma once
// What the command-line client is given by the application: where the running
// instance publishes its peer session, how to start the application, where
// its output goes, and how long it waits.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::cli {

// The maker's download page, named when no application becomes ready and no
// other page is configured.
inline constexpr std::string_view kMakerDownloadPageUrl = "https://quorvex.dev/download";

// The client's waits and request time-outs.
struct CliWaits {
  std::chrono::milliseconds peer_wait{45'000};       // for a peer that answers /v1/ready
  std::chrono::milliseconds provider_wait{12'000};   // then for its model provider
  std::chrono::milliseconds poll_pause{400};         // between two readings of the session
  std::chrono::milliseconds probe_timeout{3'000};    // one GET /v1/ready
  std::chrono::milliseconds handle_timeout{120'000};   // POST /v1/handle
  std::chrono::milliseconds oneshot_timeout{900'000};  // POST /v1/oneshot
};

// Where the client writes: standard output and standard error in the real
// program.
struct CliOutput {
  std::function<void(std::string_view)> out;
  std::function<void(std::string_view)> err;
};

// How an application the client started ended.
struct AppEnding {
  std::optional<int> exit_code;  // none when a signal ended it
  int signal_number = 0;         // the signal that ended it, when one did
};

// Tells how the application the client started has ended; none while it runs. Never blocks.
using AppEndingWatch = std::function<std::optional<AppEnding>()>;

// Starts the desktop application once, giving what tells its end (empty when nothing can tell),
// or the error text when it cannot start.
using DesktopAppLauncher = std::function<Result<AppEndingWatch>()>;

// What an exit code of the application says: its meaning in a few words ("it found no display to
// open its window on"; empty for a code that means nothing in particular), and whether the start may
// have found another instance on its data folder, which may still answer.
struct AppExitReading {
  std::string meaning;
  bool another_instance = false;
  // What to do about it, when the code names its own remedy; else the verb's own advice stands.
  std::string advice;
};
using AppExitReader = std::function<AppExitReading(int exit_code)>;

struct CliClientSetup {
  // peer-session.json in the command-line configuration folder; empty when
  // that folder is unknown (there is then never a session).
  std::filesystem::path session_file;
  std::string download_page_url = std::string(kMakerDownloadPageUrl);
  DesktopAppLauncher launch_app;
  AppExitReader read_exit_code;
  CliOutput output;
  CliWaits waits;
  // Hears each step of the wait for the application and of the request, one line each ("probe
  // http://127.0.0.1:41234: unreachable, 3002 ms"), called on the blocking pool; empty: the steps
  // are noted nowhere.
  std::function<void(std::string_view)> trace;
};

}  // namespace quorvex::cli
