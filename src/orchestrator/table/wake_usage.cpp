#include "orchestrator/table/wake_usage.h"

#include <cstdint>
#include <limits>

#include "support/text.h"

namespace quorvex::orchestrator::table {
namespace {

void add_saturating(std::uint32_t& total, std::uint32_t more) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  total = more > kMax - total ? kMax : total + more;
}

}  // namespace

OrchestratorJobUsage total_wake_usage(const std::vector<WakeRecord>& wakes) {
  OrchestratorJobUsage usage;
  for (const WakeRecord& wake : wakes) {
    if (wake.result == "running") continue;
    add_saturating(usage.prompt_tokens, wake.usage.prompt_tokens);
    add_saturating(usage.completion_tokens, wake.usage.completion_tokens);
    add_saturating(usage.total_tokens, wake.usage.total_tokens);
    add_saturating(usage.cached_tokens, wake.usage.cached_tokens);
    add_saturating(usage.wake_count, 1);
    usage.cost += wake.usage.cost;
  }
  return usage;
}

OrchestratorJobUsage orchestrator_job_wake_usage(OrchestratorHostController& controller, std::string_view job_id) {
  const std::string id = trimmed(job_id);
  if (id.empty()) return {};
  auto wakes = controller.wakes.lock_or_fatal();
  auto found = wakes->find(id);
  if (found == wakes->end()) return {};
  return total_wake_usage(found->second);
}

}  // namespace quorvex::orchestrator::table
