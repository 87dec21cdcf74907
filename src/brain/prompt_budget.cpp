#include "brain/prompt_budget.h"

#include "support/text.h"

namespace quorvex::brain {

std::uint64_t count_scalar_values(std::string_view text) {
  // Every byte that does not continue a UTF-8 sequence starts one character (an ill-formed
  // byte counts as one, as its replacement character would).
  std::uint64_t count = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::uint64_t estimate_prompt_tokens(const PromptEstimateContext& context, std::size_t skip) {
  std::uint64_t characters = count_scalar_values(context.leading_text);
  if (context.render_previous_turns) {
    characters += count_scalar_values(context.render_previous_turns(context.thread, skip));
  }
  characters += count_scalar_values(context.trailing_text);
  for (const std::string& item : context.item_texts) characters += count_scalar_values(item);
  return (characters * 2 + 6) / 7;
}

std::size_t previous_turns_to_skip(const Json& thread, std::string_view system_prompt,
                                   std::string_view user_message,
                                   const std::vector<std::string>& further_texts, std::uint64_t token_budget,
                                   std::size_t history_turn_count,
                                   const PreviousTurnsRenderer& render_previous_turns) {
  if (token_budget == 0) return 0;
  if (history_turn_count == 0) return 0;
  const PromptEstimateContext context{thread, render_previous_turns, system_prompt, user_message,
                                      further_texts};
  if (estimate_prompt_tokens(context, 0) <= token_budget) return 0;
  // Leaving out more turns never makes the estimate grow, so the fewest that fit are found by halving
  // the range: a long thread renders its block a few times rather than once per turn left out.
  std::size_t low = 1;                    // the fewest that may fit
  std::size_t high = history_turn_count;  // fits, or is the count (the block left out whole)
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (estimate_prompt_tokens(context, middle) <= token_budget) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

}  // namespace quorvex::brain
