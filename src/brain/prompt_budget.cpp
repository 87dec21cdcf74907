#include "brain/prompt_budget.h"

namespace quorvex::brain {

std::uint64_t count_scalar_values(std::string_view) { return 0; }
std::uint64_t estimate_prompt_tokens(const PromptEstimateContext&, std::size_t) { return 0; }
std::size_t previous_turns_to_skip(const Json&, std::string_view, std::string_view, const std::vector<std::string>&,
                                   std::uint64_t, std::size_t, const PreviousTurnsRenderer&) {
  return 0;
}

}  // namespace quorvex::brain
