#include "orchestrator/host/wake_map_keep.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::orchestrator::host {
namespace {

using host_turn::TurnMapInputs;

TurnMapInputs inputs_of(const std::string& query, const std::string& stamp) {
  TurnMapInputs inputs;
  inputs.root = "/work/shop";
  inputs.user = query;
  inputs.folders_stamp = stamp;
  return inputs;
}

TEST(WakeMapKeep, TheSameInputsAreHandedTheKeptTextUntilTheyChangeOrTheKeepIsDropped) {
  WakeMapKeep keep;
  int mints = 0;
  const host_turn::MapMint mint = [&](const TurnMapInputs& inputs) -> std::optional<std::string> {
    ++mints;
    return "FOLDER TREE " + inputs.user + " " + inputs.folders_stamp + " #" + std::to_string(mints);
  };
  struct Step {
    const char* what;
    std::string query;
    std::string stamp;
    bool drop_first;
    std::string text;
  };
  const std::vector<Step> steps = {
      {"first", "cart", "1:", false, "FOLDER TREE cart 1: #1"},
      {"nothing changed", "cart", "1:", false, "FOLDER TREE cart 1: #1"},
      {"the folder changed", "cart", "2:", false, "FOLDER TREE cart 2: #2"},
      {"again unchanged", "cart", "2:", false, "FOLDER TREE cart 2: #2"},
      {"another query", "checkout", "2:", false, "FOLDER TREE checkout 2: #3"},
      {"dropped", "checkout", "2:", true, "FOLDER TREE checkout 2: #4"},
      {"kept after the drop", "checkout", "2:", false, "FOLDER TREE checkout 2: #4"},
  };
  for (const Step& step : steps) {
    if (step.drop_first) keep.drop();
    EXPECT_EQ(keep.text_for(inputs_of(step.query, step.stamp), mint), step.text) << step.what;
  }
  EXPECT_EQ(mints, 4);
}

TEST(WakeMapKeep, AFailedMintAndAMintOvertakenByADropAreNotKept) {
  WakeMapKeep keep;
  int mints = 0;
  EXPECT_EQ(keep.text_for(inputs_of("q", "1:"), [&](const TurnMapInputs&) -> std::optional<std::string> {
    ++mints;
    return std::nullopt;
  }), std::nullopt);
  // A coding turn ends (and drops the keep) while a lookahead wake mints: its text is used, not kept.
  EXPECT_EQ(keep.text_for(inputs_of("q", "1:"), [&](const TurnMapInputs&) -> std::optional<std::string> {
    ++mints;
    keep.drop();
    return std::string("before the turn's end");
  }), "before the turn's end");
  const host_turn::MapMint fresh = [&](const TurnMapInputs&) -> std::optional<std::string> {
    ++mints;
    return std::string("after");
  };
  EXPECT_EQ(keep.text_for(inputs_of("q", "1:"), fresh), "after");
  EXPECT_EQ(keep.text_for(inputs_of("q", "1:"), fresh), "after");
  EXPECT_EQ(mints, 3);
}

TEST(WakeMapKeep, TwoWakesAtOnceShareOneKeep) {
  WakeMapKeep keep;
  const host_turn::MapMint mint = [](const TurnMapInputs& inputs) -> std::optional<std::string> {
    return "tree of " + inputs.folders_stamp;
  };
  std::vector<std::thread> wakes;
  for (int t = 0; t < 4; ++t) {
    wakes.emplace_back([&keep, &mint, t] {
      for (int i = 0; i < 500; ++i) {
        const std::string stamp = std::to_string((i + t) % 3) + ":";
        EXPECT_EQ(keep.text_for(inputs_of("q", stamp), mint), "tree of " + stamp);
        if (i % 50 == 0) keep.drop();
      }
    });
  }
  for (std::thread& wake : wakes) wake.join();
}

}  // namespace
}  // namespace quorvex::orchestrator::host
