#pragma once
// How many of a thread's oldest turns to leave out of a new turn's previous-messages block so
// that the estimated prompt fits a token budget. The block itself is rendered by the caller's
// conversation code, passed in as a function.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace quorvex::brain {

// Renders the previous-messages block of the caller's thread with the `skip` oldest history turns left out.
using PreviousTurnsRenderer = std::function<std::string(std::size_t skip)>;

struct PromptEstimateContext {
  const PreviousTurnsRenderer& render_previous_turns;
  std::string_view leading_text;
  std::string_view trailing_text;
  const std::vector<std::string>& item_texts;
};

// Characters (Unicode scalar values) of a text.
std::uint64_t count_scalar_values(std::string_view text);

// (2 * C + 6) / 7 for C the characters of the leading text, the block rendered with `skip`,
// the trailing text and every item text: C / 3.5 rounded up.
std::uint64_t estimate_prompt_tokens(const PromptEstimateContext& context, std::size_t skip);

// The turns to leave out and the block rendered with them, when the search rendered it.
struct PreviousTurnsFit {
  std::size_t skip = 0;
  std::optional<std::string> block;
};

// 0 for a budget of 0; else the smallest k in 0..history_turn_count whose estimate fits the
// budget, history_turn_count when none fits. The renderer must not give a longer block for a larger
// skip; it is called about log2(history_turn_count) times, and only the best block that fits so far
// is kept between calls.
PreviousTurnsFit fit_previous_turns(std::string_view system_prompt, std::string_view user_message,
                                    const std::vector<std::string>& further_texts, std::uint64_t token_budget,
                                    std::size_t history_turn_count, const PreviousTurnsRenderer& render_previous_turns);
// fit_previous_turns's skip.
std::size_t previous_turns_to_skip(std::string_view system_prompt, std::string_view user_message,
                                   const std::vector<std::string>& further_texts, std::uint64_t token_budget,
                                   std::size_t history_turn_count,
                                   const PreviousTurnsRenderer& render_previous_turns);


// The characters of the caller's previous-messages block with the `skip` oldest history turns left out.
using PreviousTurnsSizer = std::function<std::uint64_t(std::size_t skip)>;

// fit_previous_turns's skip found from the block's sizes alone, rendering none: the sizer must never give
// more for a larger skip, and is asked once for each count tried from 0 up to the one chosen.
std::size_t previous_turns_to_skip_by_size(std::string_view system_prompt, std::string_view user_message,
                                           const std::vector<std::string>& further_texts, std::uint64_t token_budget,
                                           std::size_t history_turn_count, const PreviousTurnsSizer& block_characters);

}  // namespace quorvex::brain
