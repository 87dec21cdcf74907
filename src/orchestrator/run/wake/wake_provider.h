#pragma once
// How a wake reaches the driver's provider: the transfer loop, OpenRouter's address, the referer and
// the stream limits the app's host turns use, and the job's LLM settings in the form the host
// backend's operations take.

#include <chrono>
#include <cstddef>
#include <optional>

#include "agent/side_call_context/side_call_context.h"
#include "llm/provider_settings.h"
#include "orchestrator/host/host_backend.h"

namespace quorvex::orchestrator::run {

struct WakeProviderAccess {
  tools::ProviderAccess provider;
  // The longest the provider may stay silent; none: the client's own time-outs.
  std::optional<std::chrono::milliseconds> stall_limit;
  std::optional<std::size_t> reply_size_limit;
  std::optional<std::chrono::milliseconds> reply_time_limit;
};

// The access of the app's host turns, through the host's services.
WakeProviderAccess wake_provider_access(const host::HostBackend& host);

// The job's settings as a host operation takes them: the resolved provider, model, key, endpoint,
// routing and the user's own OpenRouter key.
host::ProviderSettingsArg provider_settings_arg(const llm::RoduzazedLlmSettings& settings);

}  // namespace quorvex::orchestrator::run
