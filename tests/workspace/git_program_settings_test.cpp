// Which of git's settings run a program, and the words of such a command that may name a file of the
// tree: a table of settings as users write them, and of commands as a shell would split them.

#include "workspace/git_program_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workspace/git_code_paths.h"

namespace quorvex::workspace {
namespace {

TEST(GitProgramSettings, AreTheSettingsByWhichGitRunsACommand) {
  struct Case {
    const char* text;
    std::vector<std::string> programs;
  };
  const Case cases[] = {
      {"[core]\n\tfsmonitor = tools/watch\n\tsshCommand = bin/ssh -i k\n\tpager = less\n",
       {"tools/watch", "bin/ssh -i k", "less"}},
      {"[diff]\n\texternal = ./d\n[diff \"png\"]\n\ttextconv = ./conv\n", {"./d", "./conv"}},
      {"[filter \"lfs\"]\n\tclean = sh c.sh\n\tsmudge = ./s\n\tprocess = ./p\n\trequired = true\n",
       {"sh c.sh", "./s", "./p"}},
      {"[alias]\n\tst = status\n\tlint = !node scripts/lint.js\n", {"!node scripts/lint.js"}},
      {"[credential]\n\thelper = ./helper\n[credential \"https://x\"]\n\thelper = store\n", {"./helper", "store"}},
      {"[hook \"pre-commit\"]\n\tcommand = ./check\n\tevent = pre-commit\n", {"./check"}},
      {"[submodule \"a\"]\n\tupdate = !./up\n[submodule \"b\"]\n\tupdate = rebase\n", {"!./up"}},
      {"[pager]\n\tlog = ./page\n[merge \"ours\"]\n\tdriver = ./m %O %A %B\n", {"./page", "./m %O %A %B"}},
      {"[user]\n\tname = ./not-a-program\n[diff]\n\ttool = meld\n[core \"x\"]\n\tfsmonitor = ./no\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_git_config_paths(c.text).programs, c.programs);
  }
  EXPECT_EQ(read_git_config_paths("[init]\n\ttemplateDir = ./templates\n").template_dir, "./templates");
}

TEST(GitProgramSettings, TheWordsThatMayNameAFile) {
  struct Case {
    const char* command;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"tools/watch", {"tools/watch"}},
      {"less -R", {}},
      {"!node scripts/lint.js --fix", {"scripts/lint.js"}},
      {"sh 'my tools/clean.sh'", {"tools/clean.sh", "my tools/clean.sh"}},
      {"sh -c 'cd sub && ./run.sh \"$1\"' -", {"sub", "./run.sh"}},
      {"./d --config=conf/d.ini \"$@\"", {"./d", "conf/d.ini"}},
      {"A=1 ./tools/x; ./tools/y|cat", {"./tools/x", "./tools/y"}},
      {"~/bin/helper get", {"~/bin/helper", "get"}},
      {"$HOME/bin/x *.txt", {}},
      {"git log", {"log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::vector<std::string> words;
    for (const CommandWord& word : command_file_words(c.command)) words.push_back(word.text);
    EXPECT_EQ(words, c.words);
  }
  const std::vector<CommandWord> split = command_file_words("sh tools/a.sh; tools/b");
  ASSERT_EQ(split.size(), 2U);
  EXPECT_FALSE(split[0].program);
  EXPECT_TRUE(split[1].program);
}

}  // namespace
}  // namespace quorvex::workspace
