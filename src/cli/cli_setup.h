#pragma once
// What the command-line client is given by the application: where the running
// instance publishes its peer session, how to start the application, where
// its output goes, and how long it waits.

#include <chrono>
#include <filesystem>
#include <functional>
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

// Starts the desktop application once; the error text when it cannot.
using DesktopAppLauncher = std::function<Status()>;

struct CliClientSetup {
  // peer-session.json in the command-line configuration folder; empty when
  // that folder is unknown (there is then never a session).
  std::filesystem::path session_file;
  std::string download_page_url = std::string(kMakerDownloadPageUrl);
  DesktopAppLauncher launch_app;
  CliOutput output;
  CliWaits waits;
};

}  // namespace quorvex::cli
