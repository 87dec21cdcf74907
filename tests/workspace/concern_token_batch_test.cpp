// The batch of token rows a full build writes at its end: every row added, in the
// order of the table's key, with the document frequencies added to those stored.

#include "workspace/concern_token_batch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
using namespace index_test;
using Texts = std::vector<std::string>;
using Frequencies = std::map<std::string_view, std::int64_t>;

class ConcernTokenBatchTest : public EmptyIndexStoreTest {
 protected:
  // The rows in the table's own order, as the writer left them.
  Texts token_rows() {
    return column(db_, "SELECT token || ' ' || file_id || ' ' || tf FROM workspace_file_tokens");
  }
  Texts frequency_rows() { return column(db_, "SELECT token || '=' || df FROM workspace_token_df ORDER BY token"); }
};

TEST_F(ConcernTokenBatchTest, RowsGoInInKeyOrderWithTheirFrequencies) {
  ASSERT_TRUE(db_.exec("INSERT INTO workspace_token_df (token, df) VALUES ('beta', 5), ('kept', 2)").ok());
  ConcernTokenBatch batch;
  batch.add_file(7, Frequencies{{"beta", 2}, {"alpha", 1}});
  batch.add_file(9, Frequencies{{"alpha", 3}});
  batch.add_file(12, Frequencies{});
  batch.add_file(15, Frequencies{{"gamma", 4}, {"beta", 1}});
  EXPECT_EQ(batch.row_count(), 5u);
  ASSERT_TRUE(batch.write(db_).ok());
  EXPECT_EQ(token_rows(), (Texts{"alpha 7 1", "alpha 9 3", "beta 7 2", "beta 15 1", "gamma 15 4"}));
  EXPECT_EQ(frequency_rows(), (Texts{"alpha=2", "beta=7", "gamma=1", "kept=2"}));
  // Written once, it holds nothing: a second write adds no row.
  EXPECT_EQ(batch.row_count(), 0u);
  ASSERT_TRUE(batch.write(db_).ok());
  EXPECT_EQ(token_rows().size(), 5u);
}

// A full batch is written before the next files are added (a very large build): the rows and
// frequencies after two writes are those of one.
TEST_F(ConcernTokenBatchTest, TwoWritesEndAsOne) {
  const Frequencies first{{"alpha", 1}, {"beta", 2}};
  const Frequencies second{{"beta", 3}, {"gamma", 1}};
  ConcernTokenBatch batch;
  batch.add_file(1, first);
  ASSERT_TRUE(batch.write(db_).ok());
  batch.add_file(2, second);
  ASSERT_TRUE(batch.write(db_).ok());
  const Texts rows = token_rows();
  const Texts frequencies = frequency_rows();
  ASSERT_TRUE(db_.exec("DELETE FROM workspace_file_tokens; DELETE FROM workspace_token_df").ok());
  ConcernTokenBatch once;
  once.add_file(1, first);
  once.add_file(2, second);
  ASSERT_TRUE(once.write(db_).ok());
  EXPECT_EQ(rows, token_rows());
  EXPECT_EQ(frequencies, frequency_rows());
  EXPECT_EQ(frequencies, (Texts{"alpha=1", "beta=2", "gamma=1"}));
}

// Many tokens (the table of tokens grows several times), tokens longer than the text a place holds,
// tokens that differ only in their last byte, and more rows than one statement binds.
TEST_F(ConcernTokenBatchTest, ManyAndLongTokensKeepTheirRows) {
  const std::string long_prefix(40, 'q');
  std::vector<std::string> tokens;
  for (int at = 0; at < 3000; ++at) {
    tokens.push_back(at % 3 == 0 ? long_prefix + std::to_string(at) : "t" + std::to_string(at));
  }
  tokens.push_back(long_prefix + "a");
  tokens.push_back(long_prefix + "b");
  ConcernTokenBatch batch;
  for (std::int64_t file = 1; file <= 3; ++file) {
    Frequencies frequencies;
    for (std::size_t at = static_cast<std::size_t>(file - 1) % 2; at < tokens.size(); at += 2) {
      frequencies[tokens[at]] = file;
    }
    batch.add_file(file * 10, frequencies);
  }
  const std::size_t added = batch.row_count();
  ASSERT_TRUE(batch.write(db_).ok());
  EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM workspace_file_tokens"), static_cast<std::int64_t>(added));
  EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM workspace_token_df"), static_cast<std::int64_t>(tokens.size()));
  // Every token's rows and count as added: files 10 and 30 take the even positions, 20 the odd ones.
  for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{2999}, tokens.size() - 2, tokens.size() - 1}) {
    SCOPED_TRACE(tokens[at]);
    const Texts expected = at % 2 == 0 ? Texts{"10 1", "30 3"} : Texts{"20 2"};
    EXPECT_EQ(column(db_, "SELECT file_id || ' ' || tf FROM workspace_file_tokens WHERE token = '" + tokens[at] +
                              "' ORDER BY file_id"),
              expected);
    EXPECT_EQ(count(db_, "SELECT df FROM workspace_token_df WHERE token = '" + tokens[at] + "'"),
              static_cast<std::int64_t>(expected.size()));
  }
}

}  // namespace
}  // namespace quorvex::workspace
