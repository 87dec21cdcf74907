// Test-only dialog answers read from a file, line by line.
#include "app/dialog_answers.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;

TEST(DialogAnswers, EachDialogTakesTheNextLine) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "answers.txt";
  std::ofstream(file) << "/srv/one\n\nrelative/path\n/opt/two\r\n";
  auto answer = dialog_answers_from_file(file);
  const std::vector<std::optional<fs::path>> expected = {fs::path("/srv/one"), std::nullopt, std::nullopt,
                                                         fs::path("/opt/two"), std::nullopt};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(answer({}), expected[i]) << "dialog " << i;
}

TEST(DialogAnswers, LinesAddedLaterAnswerLaterDialogs) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "answers.txt";
  std::ofstream(file) << "";
  auto answer = dialog_answers_from_file(file);
  EXPECT_EQ(answer({}), std::nullopt);
  std::ofstream(file, std::ios::app) << "/mnt/data\n";
  EXPECT_EQ(answer({}), fs::path("/mnt/data"));
}

TEST(DialogAnswers, AMissingFileCancels) {
  testing::TempDir dir;
  auto answer = dialog_answers_from_file(dir.path() / "none.txt");
  EXPECT_EQ(answer({}), std::nullopt);
}

// A restarted application (a new answer source on the same file) goes on with the next answer
// rather than taking the spent ones again; a file emptied for a fresh list starts from its top.
TEST(DialogAnswers, ARestartGoesOnWithTheNextLine) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "answers.txt";
  std::ofstream(file) << "/srv/first\n";
  {
    auto before_restart = dialog_answers_from_file(file);
    EXPECT_EQ(before_restart({}), fs::path("/srv/first"));
  }
  std::ofstream(file, std::ios::app) << "/srv/second\n";
  auto after_restart = dialog_answers_from_file(file);
  EXPECT_EQ(after_restart({}), fs::path("/srv/second"));
  EXPECT_EQ(after_restart({}), std::nullopt);

  std::ofstream(file, std::ios::trunc) << "/srv/fresh\n";
  auto fresh = dialog_answers_from_file(file);
  EXPECT_EQ(fresh({}), fs::path("/srv/fresh"));
}

}  // namespace
}  // namespace quorvex::app
