#include "support/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/trace_part_id.h"

namespace quorvex {
namespace {

// Digests of the FIPS 180-2 examples and of one million "a".
TEST(Sha256Test, KnownDigestsWholeAndInPieces) {
  struct Case {
    std::string input;
    std::string digest;
  };
  const std::vector<Case> cases{
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  Sha256 hasher;  // one hasher for every digest
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 20));
    EXPECT_EQ(sha256_hex(c.input), c.digest);
    EXPECT_EQ(hasher.add(c.input).hex(), c.digest);
    const std::size_t half = c.input.size() / 2;
    EXPECT_EQ(hasher.add(std::string_view(c.input).substr(0, half)).add("").add(std::string_view(c.input).substr(half)).hex(),
              c.digest);
  }
  EXPECT_EQ(hasher.hex(), cases[0].digest);  // nothing added
}

TEST(Sha256Test, TracePartIdsAreTheLevelThenALineFeedThenTheBody) {
  EXPECT_EQ(trace_part_id(0, "{}"), sha256_hex("0\n{}").substr(0, kTracePartIdDigits));
  EXPECT_EQ(trace_part_id(12, "[\"a\"]"), sha256_hex("12\n[\"a\"]").substr(0, kTracePartIdDigits));
  EXPECT_TRUE(is_trace_part_id(trace_part_id(3, "x")));
  for (const char* text : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                           "0123456789ABCDEF0123456789abcdef", "0123456789abcdeg0123456789abcdef"}) {
    EXPECT_FALSE(is_trace_part_id(text)) << text;
  }
}

}  // namespace
}  // namespace quorvex
