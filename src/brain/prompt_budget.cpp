#include "brain/prompt_budget.h"

#include "brain/character_tokens.h"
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
    characters += count_scalar_values(context.render_previous_turns(skip));
  }
  characters += count_scalar_values(context.trailing_text);
  for (const std::string& item : context.item_texts) characters += count_scalar_values(item);
  return estimate_character_tokens(characters);
}

PreviousTurnsFit fit_previous_turns(std::string_view system_prompt, std::string_view user_message,
                                    const std::vector<std::string>& further_texts, std::uint64_t token_budget,
                                    std::size_t history_turn_count, const PreviousTurnsRenderer& render_previous_turns) {
  PreviousTurnsFit fit;
  if (token_budget == 0 || history_turn_count == 0) return fit;
  std::uint64_t fixed = count_scalar_values(system_prompt) + count_scalar_values(user_message);
  for (const std::string& item : further_texts) fixed += count_scalar_values(item);
  // True when the block with `skip` left out fits; the block is kept only then, in place of a longer one.
  const auto fits = [&](std::size_t skip) {
    std::string block = render_previous_turns ? render_previous_turns(skip) : std::string();
    if (estimate_character_tokens(fixed + count_scalar_values(block)) > token_budget) return false;
    fit.block = std::move(block);
    return true;
  };
  if (fits(0)) return fit;
  // Leaving out more turns never makes the estimate grow, so the fewest that fit are found by halving
  // the range: a long thread renders its block a few times rather than once per turn left out.
  std::size_t low = 1;                    // the fewest that may fit
  std::size_t high = history_turn_count;  // fits, or is the count (the block left out whole)
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (fits(middle)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  fit.skip = low;  // the block kept, when there is one, is the one rendered with `high`, which is `low` now
  return fit;
}

std::size_t previous_turns_to_skip(std::string_view system_prompt, std::string_view user_message,
                                   const std::vector<std::string>& further_texts, std::uint64_t token_budget,
                                   std::size_t history_turn_count,
                                   const PreviousTurnsRenderer& render_previous_turns) {
  return fit_previous_turns(system_prompt, user_message, further_texts, token_budget, history_turn_count,
                            render_previous_turns)
      .skip;
}

std::size_t previous_turns_to_skip_by_size(std::string_view system_prompt, std::string_view user_message,
                                           const std::vector<std::string>& further_texts, std::uint64_t token_budget,
                                           std::size_t history_turn_count, const PreviousTurnsSizer& block_characters) {
  if (token_budget == 0 || history_turn_count == 0) return 0;
  std::uint64_t fixed = count_scalar_values(system_prompt) + count_scalar_values(user_message);
  for (const std::string& item : further_texts) fixed += count_scalar_values(item);
  // The first count that fits is the fewest, as the estimate never grows with more left out; the whole block
  // left out when none does.
  for (std::size_t skip = 0; skip < history_turn_count; ++skip) {
    if (estimate_character_tokens(fixed + block_characters(skip)) <= token_budget) return skip;
  }
  return history_turn_count;
}

}  // namespace quorvex::brain
