#include "cli/cli_invocation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::cli {
namespace {

const std::filesystem::path kCwd = "/work/project";

struct ParseCase {
  std::string name;
  std::vector<std::string> args;
  // Exactly one of the expectations below applies.
  bool window = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> unknown;  // a first word that is no verb
  std::optional<std::string> error;
  std::optional<std::string> prompt;
  std::filesystem::path folder = kCwd;
  CliMode mode = CliMode::Handle;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseCommandLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLine, GivesTheExpectedOutcome) {
  const ParseCase& c = GetParam();
  const CliParseOutcome outcome = parse_command_line(c.args, kCwd);
  if (c.window) {
    EXPECT_TRUE(std::holds_alternative<WindowModeStart>(outcome));
  } else if (c.help) {
    EXPECT_TRUE(std::holds_alternative<CliHelpRequest>(outcome));
  } else if (c.version) {
    EXPECT_TRUE(std::holds_alternative<CliVersionRequest>(outcome));
  } else if (c.unknown) {
    const auto* unknown = std::get_if<CliUnknownCommand>(&outcome);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->message, *c.unknown);
  } else if (c.error) {
    const auto* error = std::get_if<CliUsageError>(&outcome);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message, *c.error);
  } else {
    const auto* invocation = std::get_if<CliInvocation>(&outcome);
    ASSERT_NE(invocation, nullptr);
    EXPECT_EQ(invocation->prompt, *c.prompt);
    EXPECT_EQ(invocation->folder, c.folder);
    EXPECT_EQ(invocation->mode, c.mode);
  }
}

ParseCase window(std::string name, std::vector<std::string> args) {
  ParseCase c{std::move(name), std::move(args)};
  c.window = true;
  return c;
}
ParseCase help(std::string name, std::vector<std::string> args) {
  ParseCase c{std::move(name), std::move(args)};
  c.help = true;
  return c;
}
ParseCase version(std::string name, std::vector<std::string> args) {
  ParseCase c{std::move(name), std::move(args)};
  c.version = true;
  return c;
}
ParseCase unknown(std::string name, std::vector<std::string> args, std::string message) {
  ParseCase c{std::move(name), std::move(args)};
  c.unknown = std::move(message);
  return c;
}
ParseCase error(std::string name, std::vector<std::string> args, std::string message) {
  ParseCase c{std::move(name), std::move(args)};
  c.error = std::move(message);
  return c;
}
ParseCase request(std::string name, std::vector<std::string> args, std::string prompt,
                  std::filesystem::path folder = kCwd, CliMode mode = CliMode::Handle) {
  ParseCase c{std::move(name), std::move(args)};
  c.prompt = std::move(prompt);
  c.folder = std::move(folder);
  c.mode = mode;
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLine,
    ::testing::Values(
        window("NoArguments", {}),
        help("HelpFirst", {"--help"}),
        help("ShortHelpFirst", {"-h"}),
        help("HelpFirstIgnoresTheRest", {"-h", "oneshot", "-x"}),
        version("VersionFirst", {"--version"}),
        unknown("OtherFirstWord", {"open", "fix"}, "Unknown command: open"),
        unknown("VerbsAreCaseSensitive", {"Handle", "fix"}, "Unknown command: Handle"),
        unknown("UnknownFirstOption", {"-x", "oneshot"}, "Unknown option: -x"),
        unknown("VersionIsNoVerbOption", {"--Version"}, "Unknown option: --Version"),
        error("VerbAlone", {"oneshot"}, "A prompt is required."),
        error("BlankPrompt", {"handle", "   "}, "A prompt is required."),
        error("NoBreakSpacePromptIsBlank", {"handle", "\u00a0\u3000"}, "A prompt is required."),
        error("OptionBeforePrompt", {"handle", "-x", "fix", "it"}, "Unknown option: -x"),
        request("DashWordAfterPromptStarted", {"handle", "fix", "-x", "it"}, "fix -x it"),
        request("DoubleDashTakesEverything", {"handle", "--", "-x", "y"}, "-x y"),
        request("DoubleDashKeepsHelpAndFolderFlags", {"handle", "--", "-h", "-f", "z"}, "-h -f z"),
        error("FolderWithoutValue", {"handle", "fix", "-f"}, "`--folder` requires a path."),
        error("FolderValueLooksLikeOption", {"handle", "-f", "-x", "fix"}, "`--folder` requires a path."),
        error("LongFolderWithEmptyValue", {"handle", "--folder", "", "fix"}, "`--folder` requires a path."),
        request("LaterFolderWins", {"handle", "-f", "a", "-f", "b", "fix"}, "fix", kCwd / "b"),
        request("AbsoluteFolderKept", {"oneshot", "--folder", "/srv/app", "go"}, "go", "/srv/app",
                CliMode::Oneshot),
        request("RelativeFolderWithoutDotSteps", {"handle", "-f", "../qs/./src/", "fix"}, "fix", "/work/qs/src"),
        request("AbsoluteFolderWithoutDotSteps", {"handle", "-f", "/srv//app/../web/", "fix"}, "fix", "/srv/web"),
        request("DotIsTheWorkingFolder", {"handle", "-f", ".", "fix"}, "fix", kCwd),
        unknown("AddressWithNothingForTheWindow", {"quorvex://nonsense/x"},
                "Unknown address: quorvex://nonsense/x. Quorvex opens quorvex://app and the addresses that carry a "
                "query for it, such as quorvex://app?thread=\u2026"),
        unknown("AppSchemeWithoutSlashes", {"Quorvex:app"},
                "Unknown address: Quorvex:app. Quorvex opens quorvex://app and the addresses that carry a query "
                "for it, such as quorvex://app?thread=\u2026"),
        help("HelpAfterVerb", {"handle", "-h", "fix"}),
        help("HelpWithoutPrompt", {"roduzazed", "--help"}),
        error("UnknownOptionBeatsHelp", {"handle", "-h", "-x"}, "Unknown option: -x"),
        request("HandleitIsHandle", {"handleit", "make", "it"}, "make it"),
        request("RoduzazedIsHandle", {"roduzazed", "go"}, "go"),
        request("OneshotMode", {"oneshot", "go"}, "go", kCwd, CliMode::Oneshot),
        request("EmptyArgumentIsAWord", {"handle", "", "fix", ""}, "fix"),
        request("PromptTrimmedButInnerSpacesKept", {"handle", " fix  ", "it "}, "fix   it")),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(CliText, UsageIsByteForByte) {
  const std::string usage(cli_usage_text());
  EXPECT_EQ(usage.substr(0, 8), "\nUsage:\n");
  EXPECT_NE(usage.find("in this folder \xE2\x80\x94 come back in the app.\n"), std::string::npos);
  EXPECT_EQ(usage.substr(usage.size() - 2), "\n\n");
  int lines = 0;
  for (char c : usage) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 17);
  // Every way to start it: the bare window start and the version among them.
  EXPECT_NE(usage.find("  quorvex                      Open the Quorvex window\n"), std::string::npos);
  EXPECT_NE(usage.find("  --version             Show the version\n"), std::string::npos);
}

TEST(CliText, AppAddresses) {
  struct Case {
    const char* word;
    bool app;
  };
  const Case cases[] = {
      {"quorvex://app", true},          {"quorvex://app?thread=1", true}, {"QUORVEX://APP/x?y=1", true},
      {"quorvex://app#top", true},      {"quorvex://apple", false},       {"quorvex://nonsense/x", false},
      {"quorvex://open?thread=2", true}, {"quorvex://x/?", true},         {"quorvex:app", false},
      {"quorvex://app?x=a b", false},   {"https://app?x=1", false},       {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_app_address(c.word), c.app) << c.word;
}

TEST(CliText, ErrorBlock) {
  EXPECT_EQ(cli_error_block("A prompt is required."), "\n  \xE2\x9C\x96 A prompt is required.\n\n");
}

}  // namespace
}  // namespace quorvex::cli
