#pragma once
// Settling which agent browser to use, and starting, reusing and closing its instance.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "browser/core/agent_browser_kind.h"
#include "browser/launch/agent_browser_process.h"
#include "browser/core/launched_browser.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::browser {

// The agent browser to use: the stored preference when its browser is still installed ("<name> is no
// longer installed. Install Opera or Google Chrome Beta for render checks."); without one, the first
// installed of Opera and Google Chrome Beta ("No Opera or Google Chrome Beta installed. Install one
// to run automatic render checks."), which is then stored (closing a running instance first).
runtime::Task<Result<AgentBrowserKind>> prepare_agent_browser_profile(AgentBrowserProcess& process);

// Switches that turn off what the browser does for itself in the background (its own network
// requests, component and field-trial updates, sync, extensions, crash reports, throttling of pages
// it thinks hidden): none of them changes what a page sees, and together they halve its CPU time.
inline constexpr const char* kQuietBrowserSwitches[] = {
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-extensions",
    "--disable-default-apps",
    "--disable-breakpad",
    "--disable-client-side-phishing-detection",
    "--disable-domain-reliability",
    "--disable-background-timer-throttling",
    "--disable-backgrounding-occluded-windows",
    "--disable-renderer-backgrounding",
    "--disable-hang-monitor",
    "--metrics-recording-only",
    "--no-service-autorun",
    "--password-store=basic",
    "--disable-component-extensions-with-background-pages",
    "--disable-crash-reporter",
    "--disable-search-engine-choice-screen",
    // The translation offer, the search for cast devices, the fetch of optimisation models, and the
    // web-page versions of the browser's own reload button and address bar popups (each a renderer
    // of its own, started with the browser).
    "--disable-features=Translate,MediaRouter,OptimizationHints,WebUIReloadButton,WebUIOmniboxPopup,"
    "WebUIOmniboxAimPopup",
};

// The browser's command line after its executable: its own profile, DevTools over a pipe, no
// first-run pages, no window or tab until the first page is opened (in `window` when given: the
// place beside the application's window, for a windowed browser), the quiet switches above, and the
// headless and sandbox switches of the settings.
std::vector<std::string> agent_browser_arguments(const AgentBrowserSettings& settings,
                                                 const std::filesystem::path& profile,
                                                 std::optional<ScreenRect> window = std::nullopt);

// The running instance of `kind`, reused when it answers and was started in the mode the settings ask
// for; else an instance already running on the kind's profile (found by its DevToolsActivePort),
// else a new one. Serialised by the process's launch lock; ends with "The browser action was
// stopped." when `cancel` is cancelled.
runtime::Task<Result<LaunchedBrowser>> launch_agent_browser(AgentBrowserProcess& process, AgentBrowserKind kind,
                                                            runtime::CancellationToken cancel);

// Whether the instance answers on its DevTools endpoint (within a few seconds).
runtime::Task<bool> agent_browser_answers(const LaunchedBrowser& browser, runtime::CancellationToken cancel);

// Closes the recorded instance (Browser.close, then ends and reaps the process it started) and
// clears the running state.
runtime::Task<void> close_agent_browser(AgentBrowserProcess& process);

}  // namespace quorvex::browser
