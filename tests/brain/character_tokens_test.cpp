#include "brain/character_tokens.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "brain/prompt_budget.h"

namespace quorvex::brain {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(CharacterTokens, TwoTokensForSevenCharactersRoundedUpAtTheEdges) {
  struct Case {
    std::uint64_t characters;
    std::uint64_t tokens;
  };
  const std::vector<Case> cases = {
      {0, 0},
      {1, 1},
      {3, 1},
      {4, 2},
      {7, 2},
      {8, 3},
      {kMax / 2, 2635249153387078802u},      // 2 * c fits exactly
      {kMax / 2 + 1, 2635249153387078803u},  // 2 * c is one past the largest value
      {kMax - 1, 5270498306774157604u},
      {kMax, 5270498306774157605u},
  };
  for (const Case& c : cases) EXPECT_EQ(estimate_character_tokens(c.characters), c.tokens) << c.characters;
}

// A block too long to double in 64 bits does not fit a small budget: leaving out a turn is needed.
TEST(CharacterTokens, AHugeBlockDoesNotFitTheBudget) {
  const std::vector<std::string> none;
  const PreviousTurnsSizer sizes = [](std::size_t skip) -> std::uint64_t { return skip == 0 ? kMax / 2 + 1 : 14; };
  EXPECT_EQ(previous_turns_to_skip_by_size("", "", none, 10, 2, sizes), 1u);
}

}  // namespace
}  // namespace quorvex::brain
