// The offsets of a view kept as runs read as one entry per view byte, and compose as the lists would.

#include "agent/file_view/view_offsets.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace quorvex::tools::wire {
namespace {

using ViewOffsetList = std::vector<std::size_t>;

// One piece a pass writes: `length` bytes copied from `source` on, or inserted bytes that all point at it.
struct Piece {
  bool copied;
  std::size_t source;
  std::size_t length;
};

ViewOffsets build(const std::vector<Piece>& pieces, std::size_t source_size) {
  ViewOffsets offsets;
  for (const Piece& piece : pieces) {
    if (piece.copied) {
      offsets.append_copied(piece.source, piece.length);
    } else {
      offsets.append_inserted(piece.source, piece.length);
    }
  }
  offsets.finish(source_size);
  return offsets;
}

TEST(ViewOffsets, ReadsAsOneEntryPerByte) {
  // "ab" copied, a 3-byte marker for source bytes 2..9, a line break for the end of line 10, "xy" copied.
  const ViewOffsets offsets =
      build({{true, 0, 2}, {false, 2, 3}, {false, 10, 1}, {true, 11, 1}, {true, 12, 1}, {true, 20, 0}}, 13);
  EXPECT_EQ(offsets.expanded(), (ViewOffsetList{0, 1, 2, 2, 2, 10, 11, 12, 13}));
  EXPECT_EQ(offsets.size(), 9u);
  EXPECT_EQ(offsets.back(), 13u);
  for (std::size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(offsets[i], offsets.expanded()[i]) << i;
  EXPECT_EQ(offsets[100], 13u);  // past the list: the source length

  EXPECT_EQ(ViewOffsets::identity(3).expanded(), (ViewOffsetList{0, 1, 2, 3}));
  EXPECT_EQ(ViewOffsets::identity(0).expanded(), ViewOffsetList{0});
  EXPECT_EQ(ViewOffsets().expanded(), ViewOffsetList{0});
}

TEST(ViewOffsets, ComposesAsTheListsWould) {
  struct Case {
    const char* name;
    std::vector<Piece> earlier;
    std::size_t source_size;
    std::vector<Piece> later;
  };
  const std::vector<Case> cases = {
      {"copies through copies", {{true, 0, 4}, {true, 6, 4}}, 10, {{true, 1, 5}, {false, 7, 1}, {true, 7, 1}}},
      {"a copy across an inserted marker", {{true, 0, 2}, {false, 2, 14}, {true, 300, 3}}, 303,
       {{true, 0, 19}}},
      {"inserted bytes take one earlier entry", {{true, 5, 3}, {false, 9, 2}}, 12,
       {{false, 1, 4}, {false, 4, 2}}},
      {"offsets past the earlier view read its source length", {{true, 0, 2}}, 7,
       {{false, 2, 3}, {true, 1, 1}, {true, 2, 2}}},
      {"nothing", {}, 0, {}},
  };
  for (const Case& c : cases) {
    const ViewOffsets earlier = build(c.earlier, c.source_size);
    const ViewOffsets later = build(c.later, earlier.size() - 1);
    ViewOffsetList expected;
    for (std::size_t entry : later.expanded()) {
      expected.push_back(entry < earlier.size() ? earlier[entry] : earlier.back());
    }
    EXPECT_EQ(ViewOffsets::compose(earlier, later).expanded(), expected) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::tools::wire
