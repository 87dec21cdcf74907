// The per-workspace tree generation counters.

#include "workspace/tree_generations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace quorvex::workspace {
namespace {

TEST(TreeGenerations, SetRaiseAndRead) {
  TreeGenerations generations;
  EXPECT_EQ(generations.get("/ws"), 0u);  // no counter yet
  generations.note_write("/ws");          // a missing counter starts from 0
  EXPECT_EQ(generations.get("/ws"), 1u);
  generations.set("/ws", 1);
  generations.note_write("/ws");
  generations.note_write("/ws");
  EXPECT_EQ(generations.get("/ws"), 3u);
  EXPECT_EQ(generations.get("/other"), 0u);
  // Keyed by the text with forward slashes: another spelling is another workspace.
  EXPECT_EQ(generations.get("/ws/"), 0u);
  generations.set("C:\\ws", 7);
  EXPECT_EQ(generations.get("C:/ws"), 7u);
}

TEST(TreeGenerations, StaysAtTheLargestValue) {
  TreeGenerations generations;
  generations.set("/ws", std::numeric_limits<std::uint64_t>::max());
  generations.note_write("/ws");
  EXPECT_EQ(generations.get("/ws"), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace quorvex::workspace
