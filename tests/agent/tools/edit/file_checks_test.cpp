// Checks of changed files after an agent edit, run with the real python3 and node in a real bound folder.

#include "agent/tools/edit/file_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "agent/tools/edit/standard_edit_checks.h"
#include "agent/tools/edit/edit_result_texts.h"
#include "lanes/chat_lane_host.h"
#include "records/loose_readers.h"
#include "testing/child_process.h"
#include "testing/jail_support.h"
#include "testing/temp_data_home.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;

// The records a result carries, read back as the edit's texts read them.
std::vector<FileCheckRecord> read_file_checks(const Json& result) {
  return file_check_records(records::read_loose_record<EditResultTexts>(result).file_checks);
}

class FileChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::canonical(home_.path()) / "project";
    fs::create_directories(folder_ / "src");
    lanes::PersistedLanes persisted;
    persisted.bindings["chat"] = {"chat", {folder_.string(), true}, {}};
    host_ = std::make_unique<lanes::ChatLaneHost>(persisted, home_.app_paths());
    terminal::TerminalHostSettings settings;
    settings.jail.probe = quorvex::testing::host_jail_probe();
    terminals_ = std::make_shared<terminal::TerminalHost>(settings);
  }

  // The checkers run as the app runs them: in the chat's jail, found on the test's PATH.
  FileCheckPrograms jailed(FileCheckPrograms programs) const {
    programs.search_path = quorvex::testing::search_path();
    TerminalTarget target{std::nullopt, "chat", terminals_, nullptr,
                          ChatConfinementSource{{"chat", {folder_.string(), true}, {}}, home_.app_paths(), nullptr}};
    programs.run = edit::jailed_check_runner(std::move(target), programs.search_path);
    return programs;
  }

  void write(const fs::path& relative, std::string_view text) {
    fs::create_directories((folder_ / relative).parent_path());
    std::ofstream(folder_ / relative, std::ios::binary) << text;
  }

  // The records made for these change entry paths, read back from the result.
  std::vector<FileCheckRecord> check(const std::vector<std::string>& paths, const FileCheckPrograms& programs = {}) {
    result_ = Json{{"wireKind", "mutation"}};
    const std::vector<FileCheckRecord> records =
        run_file_checks(*host_, std::string("chat"), paths, programs.run ? programs : jailed(programs));
    // As an edit's result carries them.
    if (!records.empty()) result_[std::string(kArchitectureFileChecksKey)] = brain::file_check_entries_json(records);
    return read_file_checks(result_);
  }

  quorvex::testing::TempDataHome home_;
  fs::path folder_;
  std::unique_ptr<lanes::ChatLaneHost> host_;
  std::shared_ptr<terminal::TerminalHost> terminals_;
  Json result_;
};

TEST_F(FileChecks, EachCheckedKindPassesOrFailsWithTheCheckersMessage) {
  write("src/ok.py", "def f():\n    return 1\n");
  write("src/bad.py", "def f(:\n    return 1\n");
  write("src/ok.mjs", "export const a = 1;\n");
  write("src/bad.js", "function (\n");
  write("src/BAD.JS", "let upper = 1;\n");
  write("src/lib.cjs", "module.exports = {};\n");
  write("config.json", "{\"a\": [1, 2]}");
  write("broken.json", "{\"a\": }");

  const std::vector<FileCheckRecord> records =
      check({"src/ok.py", "src/bad.py", "src/ok.mjs", "src/bad.js", "src/BAD.JS", "src/lib.cjs", "config.json",
             "broken.json"});
  ASSERT_EQ(records.size(), 8u);
  struct Expect {
    std::string path, kind, label;
    bool passed;
    std::string detail_part;  // "" for a passed check, or any detail
  };
  const std::vector<Expect> expected = {
      {"src/ok.py", "python_compile", "python compile", true, ""},
      {"src/bad.py", "python_compile", "python compile", false, "SyntaxError"},
      {"src/ok.mjs", "node_check", "node check", true, ""},
      {"src/bad.js", "node_check", "node check", false, "SyntaxError"},
      // The extension is compared in lower case; Node.js itself refuses the upper-case one.
      {"src/BAD.JS", "node_check", "node check", false, ""},
      {"src/lib.cjs", "node_check", "node check", true, ""},
      {"config.json", "json_parse", "json parse", true, ""},
      {"broken.json", "json_parse", "json parse", false, "parse error"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(records[i].path, expected[i].path);
    EXPECT_EQ(records[i].kind, expected[i].kind);
    EXPECT_EQ(records[i].label, expected[i].label);
    EXPECT_EQ(records[i].passed, expected[i].passed);
    if (expected[i].passed) {
      EXPECT_EQ(records[i].detail, "");
    } else {
      EXPECT_NE(records[i].detail, "");
      EXPECT_NE(records[i].detail.find(expected[i].detail_part), std::string::npos) << records[i].detail;
    }
  }
  // The stored form is the record JSON, status words and all.
  EXPECT_EQ(result_["architectureFileChecks"][1]["status"], "failed");
  EXPECT_EQ(result_["architectureFileChecks"][0]["status"], "passed");
  EXPECT_EQ(result_["architectureFileChecks"][0]["detail"], "");
}

TEST_F(FileChecks, PathsWithoutACheckGiveNoRecordAndLeaveTheResultAlone) {
  write("src/app.ts", "let x: number = ;");
  write("README.md", "# x");
  write("Makefile", "all:");
  write("src/folder.py/keep.txt", "a folder named like a script");
  fs::create_directories(home_.path() / "outside");
  std::ofstream(home_.path() / "outside" / "x.py") << "def (:";
  fs::create_symlink(home_.path() / "outside" / "x.py", folder_ / "link.py");

  const std::vector<std::string> unchecked = {
      "src/app.ts", "README.md", "Makefile", "gone.py", "   ", "src/folder.py", "../outside/x.py", "link.py",
  };
  for (const std::string& path : unchecked) {
    EXPECT_TRUE(check({path}).empty()) << path;
    EXPECT_EQ(result_, (Json{{"wireKind", "mutation"}})) << path;
  }
  EXPECT_TRUE(check({}).empty());
}

TEST_F(FileChecks, APathIsCheckedOnceAndKeepsTheTextTheAgentWrote) {
  write("src/a.json", "[]");
  const std::vector<FileCheckRecord> records = check({"  src/a.json ", "src/a.json", "/src/a.json"});
  // The first two trim to the same path; the rooted form is another text and resolves to the same file.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].path, "src/a.json");
  EXPECT_EQ(records[1].path, "/src/a.json");
}

TEST_F(FileChecks, APathIsCheckedOnceAndBlankPathsNotAtAll) {
  write("a.json", "1");
  EXPECT_EQ(run_file_checks(*host_, std::string("chat"), {"a.json", "  ", "", " a.json"}),
            (std::vector<FileCheckRecord>{{"a.json", "json_parse", "json parse", true, ""}}));
}

TEST_F(FileChecks, AnUnboundChatChecksNothing) {
  write("a.json", "{");
  EXPECT_TRUE(run_file_checks(*host_, std::string("someone-else"), {"a.json"}).empty());
  EXPECT_TRUE(run_file_checks(*host_, std::nullopt, {"a.json"}).empty());
}

TEST_F(FileChecks, AMissingCheckerIsReportedAsNotAvailable) {
  write("a.py", "x = 1\n");
  write("b.js", "let b = 2;\n");
  FileCheckPrograms missing;
  missing.python = "quorvex-no-such-python3";
  missing.node = "quorvex-no-such-node";
  const std::vector<FileCheckRecord> records = check({"a.py", "b.js"}, missing);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_FALSE(records[0].passed);
  EXPECT_EQ(records[0].detail, "quorvex-no-such-python3 not available (No such file or directory)");
  EXPECT_FALSE(records[1].passed);
  EXPECT_EQ(records[1].detail, "quorvex-no-such-node not available (No such file or directory)");
}

TEST_F(FileChecks, ACheckerThatWritesOnlyToStandardOutputIsReportedFromIt) {
  // A stand-in checker: prints to standard output, nothing to standard error, exits 3.
  const fs::path tool = home_.path() / "checker.sh";
  std::ofstream(tool) << "#!/bin/sh\nprintf 'line one\\r\\nline two\\r\\n'\nprintf '  \\n' >&2\nexit 3\n";
  ::chmod(tool.c_str(), 0755);
  write("w.py", "x = 1\n");
  FileCheckPrograms programs;
  programs.python = tool.string();
  const std::vector<FileCheckRecord> records = check({"w.py"}, programs);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_FALSE(records[0].passed);
  EXPECT_EQ(records[0].detail, "line one\nline two");
}

TEST_F(FileChecks, ACheckerThatHangsIsEndedAtTheTimeLimit) {
  const fs::path tool = home_.path() / "hang.sh";
  std::ofstream(tool) << "#!/bin/sh\nexec sleep 60\n";
  ::chmod(tool.c_str(), 0755);
  write("h.js", "1;\n");
  FileCheckPrograms programs;
  programs.node = tool.string();
  programs.time_limit = std::chrono::milliseconds(100);
  const std::vector<FileCheckRecord> records = check({"h.js"}, programs);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_FALSE(records[0].passed);
  EXPECT_EQ(records[0].detail, tool.string() + " did not finish within 0.1 seconds.");
}

TEST(ClipCheckOutput, KeepsTheTailOfLongOutput) {
  const std::string exact(1200, 'x');
  const std::string long_text = std::string(3800, 'a') + std::string(1200, 'b');
  // A three-byte character straddles the cut 1199 bytes from the end.
  const std::string straddle = std::string(100, 'a') + "€" + std::string(1198, 'c');
  struct Case {
    std::string raw, expected;
  };
  const std::vector<Case> cases = {
      {"  \r\nerror\r\nhere\r\n ", "error\nhere"},
      {"\r\r\n", ""},
      {exact, exact},
      {"  " + exact + "\n\n", exact},
      {long_text, "…" + std::string(1199, 'b')},
      {std::string(3000, 'a') + std::string(5, ' ') + std::string(1194, 'b'), "…" + std::string(1194, 'b')},
      {straddle, "…" + std::string(1198, 'c')},
  };
  for (const Case& c : cases) EXPECT_EQ(clip_check_output(c.raw), c.expected) << c.raw.substr(0, 40);
}

TEST(ArchitectureCheck, RendersALinePerRecordWithFailureDetail) {
  EXPECT_EQ(render_architecture_check({}), "");
  const std::vector<FileCheckRecord> records = {
      {"src/app.js", "node_check", "node check", true, ""},
      {"config.json", "json_parse", "json parse", false, "Unexpected token\nat line 2"},
      {"x.py", "python_compile", "", false, ""},
  };
  EXPECT_EQ(render_architecture_check(records),
            "━━━ ARCHITECTURE CHECK ━━━\n"
            "src/app.js — node check: passed\n"
            "config.json — json parse: failed\n"
            "Unexpected token\nat line 2\n"
            "x.py — python_compile: failed");
}

TEST(ArchitectureCheck, ReadsTheStoredRecordsBack) {
  EXPECT_TRUE(read_file_checks(Json::object()).empty());
  EXPECT_TRUE(read_file_checks(Json{{"architectureFileChecks", Json::object()}}).empty());
  EXPECT_TRUE(read_file_checks(Json::array()).empty());
  const Json result = {{"architectureFileChecks",
                        Json::array({Json{{"path", " a.py "}, {"kind", "python_compile"}, {"status", "passed"}},
                                     Json{{"path", "  "}, {"status", "passed"}}, Json(3),
                                     Json{{"path", "b.js"}, {"status", "PASSED"}, {"detail", " d "}}})}};
  const std::vector<FileCheckRecord> records = read_file_checks(result);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].path, "a.py");
  EXPECT_TRUE(records[0].passed);
  EXPECT_EQ(records[1].path, "b.js");
  EXPECT_FALSE(records[1].passed);
  EXPECT_EQ(records[1].detail, "d");
}

}  // namespace
}  // namespace quorvex::tools
