#include "agent/turn/prompt/token_estimate.h"

#include "brain/prompt_budget.h"

namespace quorvex::turn {

std::uint64_t estimate_text_tokens(std::string_view text) {
  return estimate_character_tokens(brain::count_scalar_values(text));
}

}  // namespace quorvex::turn
