#include "brain/prompt_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::brain {
namespace {

// Each turn of the thread renders as its `text` member on a line of its own.
std::string render_turns(const Json& thread, std::size_t skip) {
  std::string block;
  const Json& turns = thread.at("turns");
  for (std::size_t i = skip; i < turns.size(); ++i) block += turns[i].at("text").get<std::string>() + "\n";
  return block;
}

// A thread of `count` turns of 35 characters each (with the line feed), each of its own letter.
Json thread_of_turns(int count) {
  Json turns = Json::array();
  for (int i = 0; i < count; ++i) turns.push_back({{"text", std::string(34, static_cast<char>('a' + i % 26))}});
  return {{"turns", turns}};
}

// render_turns of the thread.
PreviousTurnsRenderer rendering(const Json& thread) {
  return [&thread](std::size_t skip) { return render_turns(thread, skip); };
}

// The same, counting its calls.
PreviousTurnsRenderer counted(const Json& thread, int& renders) {
  return [&thread, &renders](std::size_t skip) {
    ++renders;
    return render_turns(thread, skip);
  };
}

TEST(BrainPromptBudgetTest, EstimateIsCharactersOverThreeAndAHalfRoundedUp) {
  const Json thread = {{"turns", Json::array()}};
  const PreviousTurnsRenderer render = rendering(thread);
  struct Case {
    std::string leading, trailing;
    std::vector<std::string> items;
    std::uint64_t expected;
  };
  for (const Case& c : std::vector<Case>{{"", "", {}, 0},
                                         {"a", "", {}, 1},
                                         {"abc", "de", {"f", "g"}, 2},  // 7 characters
                                         {"\u00e9\u00e9\u00e9\u00e9", "\u4e2d\u4e2d", {"\U0001F600"}, 2},
                                         {"abcdefgh", "", {}, 3}}) {
    const PromptEstimateContext context{render, c.leading, c.trailing, c.items};
    EXPECT_EQ(estimate_prompt_tokens(context, 0), c.expected) << c.leading << "|" << c.trailing;
  }
}

TEST(BrainPromptBudgetTest, EstimateCountsTheBlockRenderedWithTheSkip) {
  const Json thread = {{"turns", {{{"text", "123456"}}, {{"text", "123456"}}}}};
  const PreviousTurnsRenderer render = rendering(thread);
  const std::vector<std::string> none;
  const PromptEstimateContext context{render, "", "", none};
  EXPECT_EQ(estimate_prompt_tokens(context, 0), 4u);  // 14 characters
  EXPECT_EQ(estimate_prompt_tokens(context, 1), 2u);  // 7
  EXPECT_EQ(estimate_prompt_tokens(context, 2), 0u);
}

TEST(BrainPromptBudgetTest, SkipsTheFewestOldestTurnsThatMakeThePromptFit) {
  // Three turns of 34 characters (with the line feed): each one is about 10 tokens.
  const std::string turn_text(34, 'x');
  const Json thread = {{"turns", {{{"text", turn_text}}, {{"text", turn_text}}, {{"text", turn_text}}}}};
  const PreviousTurnsRenderer render = rendering(thread);
  const std::vector<std::string> further = {std::string(7, 'f')};  // 2 tokens with the texts below
  auto skip = [&](std::uint64_t budget) {
    return previous_turns_to_skip("sys", "user", further, budget, 3, render);
  };
  // Full prompt: 3 * 35 + 3 + 4 + 7 = 119 characters = 34 tokens; one turn less 84 = 24; 49 = 14; 14 = 4.
  EXPECT_EQ(skip(0), 0u);
  EXPECT_EQ(skip(1000), 0u);
  EXPECT_EQ(skip(34), 0u);
  EXPECT_EQ(skip(33), 1u);
  EXPECT_EQ(skip(24), 1u);
  EXPECT_EQ(skip(14), 2u);
  EXPECT_EQ(skip(13), 3u);
  EXPECT_EQ(skip(1), 3u);
  EXPECT_EQ(previous_turns_to_skip("sys", "user", further, 1, 0, render), 0u);
}

// A long thread far over the budget is not rendered once for every turn it leaves out.
TEST(BrainPromptBudgetTest, ALongThreadIsRenderedAFewTimesNotOncePerTurnLeftOut) {
  const Json thread = thread_of_turns(1000);
  int renders = 0;
  const PreviousTurnsRenderer render = counted(thread, renders);
  const std::vector<std::string> none;
  struct Case {
    std::uint64_t budget;
    std::size_t skip;
  };
  // 300 turns are 10,500 characters = 3,000 tokens; "sys" and "user" add 7 characters (2 tokens).
  for (const Case& c : std::vector<Case>{{3002, 700}, {3001, 701}, {10'002, 0}, {1, 1000}, {2, 1000}, {12, 999}}) {
    renders = 0;
    EXPECT_EQ(previous_turns_to_skip("sys", "user", none, c.budget, 1000, render), c.skip) << c.budget;
    EXPECT_LE(renders, 12) << c.budget;
  }
}

// The fit hands back the block it measured for the skip it chose (rendered no more), and none when the
// whole block is left out without having been rendered.
TEST(BrainPromptBudgetTest, TheFitHandsBackTheBlockOfTheSkipItChose) {
  const Json thread = thread_of_turns(1000);
  int renders = 0;
  const PreviousTurnsRenderer render = counted(thread, renders);
  const std::vector<std::string> none;
  for (const std::uint64_t budget : {std::uint64_t{1}, std::uint64_t{12}, std::uint64_t{2999}, std::uint64_t{3002},
                                     std::uint64_t{9'000}, std::uint64_t{10'002}}) {
    renders = 0;
    const PreviousTurnsFit fit = fit_previous_turns("sys", "user", none, budget, 1000, render);
    const int searched = renders;
    EXPECT_EQ(fit.skip, previous_turns_to_skip("sys", "user", none, budget, 1000, render)) << budget;
    if (fit.skip == 1000 && !fit.block) continue;
    ASSERT_TRUE(fit.block) << budget;
    EXPECT_EQ(*fit.block, render_turns(thread, fit.skip)) << budget;
    EXPECT_LE(searched, 12) << budget;
  }
  EXPECT_FALSE(fit_previous_turns("sys", "user", none, 1, 1000, render).block);
  EXPECT_FALSE(fit_previous_turns("sys", "user", none, 0, 1000, render).block);
}

// Found from the block's sizes, the skip is the one the rendering search finds, for every budget from the one
// where nothing fits to the one where everything does, and for texts of different lengths.
TEST(BrainPromptBudgetTest, TheSkipFromTheBlocksSizesIsTheRenderingSearchsSkip) {
  Json thread = thread_of_turns(40);
  for (std::size_t i = 0; i < 40; ++i) thread["turns"][i]["text"] = std::string(1 + (i * 7) % 23, 'x');
  thread["turns"][5]["text"] = "";
  const PreviousTurnsRenderer render = rendering(thread);
  int sized = 0;
  const PreviousTurnsSizer size = [&](std::size_t skip) {
    ++sized;
    return count_scalar_values(render_turns(thread, skip));
  };
  const std::vector<std::string> further = {"further"};
  const std::uint64_t whole = (count_scalar_values(render_turns(thread, 0)) + 14) * 2 / 7 + 2;
  for (std::uint64_t budget = 0; budget <= whole; ++budget) {
    for (const std::size_t count : {std::size_t{40}, std::size_t{0}}) {
      sized = 0;
      const std::size_t skip = previous_turns_to_skip_by_size("sys", "user", further, budget, count, size);
      EXPECT_EQ(skip, previous_turns_to_skip("sys", "user", further, budget, count, render)) << budget;
      EXPECT_LE(sized, static_cast<int>(skip) + 1) << budget;
    }
  }
}

}  // namespace
}  // namespace quorvex::brain
