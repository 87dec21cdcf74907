// The whole system prompt for each surface and flag, rendered exactly.

#include "agent/turn/prompt/system_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/turn/prompt/system_prompt_texts.h"

namespace quorvex::turn {
namespace {

using namespace prompt_texts;

const std::string kLinuxBlock =
    "--- Host Environment ---\nOS: Linux (linux, x86_64)\nShell: /bin/sh (bash is installed at /bin/bash)\n"
    "Path separator: /\nLocal date: 2026-12-18 (UTC+00:00)\nTerminal commands run through /bin/sh -c in the "
    "user's environment. Write POSIX commands; call bash -c explicitly when you need bash syntax.";

const std::string kFolderLine =
    "The user has opened your conversation to this folder: app.\nDo not take action outside of this "
    "workspace/folder root without requesting permission from the user.";

const std::string kRoduzazedBrief =
    "CURRENT VERSIONS at the top of this wake are the files for the work: existing files first with live "
    "bodies, "
    "new files when applicable will be delivered as empty placeholders, for you to write.\n"
    "Everything you see is CURRENT to what's on disk. You can safely mutate them.\n"
    "The user message is the brief from Roduzazed to follow. Do NOT go out of scope, follow instructions and "
    "guidance precisely.\n"
    "After any file mutations this turn, architecture AUTOMATICALLY runs a build check. You do not need to "
    "call "
    "it. Use the terminal for installs, servers, scripts, and other work that is not a post-edit build "
    "check.";

const std::string kReply =
    "When you have completed the assigned task, reply to Roduzazed with an itemized summary of mutations.";

const platform::HostPlatformFacts kPromptFacts{"x86_64", true, platform::LocalDateTime{2026, 12, 18, 5, 10, 0, 0}};

TurnOpeningInput input(std::string mode, bool attached, std::string platform = "linux") {
  TurnOpeningInput in;
  in.mode = std::move(mode);
  in.workspace_attached = attached;
  in.platform = std::move(platform);
  in.folder_path = "/home/ada/work/app/";
  return in;
}

TEST(SystemPrompt, RendersEachSurfaceExactly) {
  struct Case {
    const char* name;
    TurnOpeningInput in;
    std::string prompt;
  };
  TurnOpeningInput desktop_blank_mode = input(" Desktop ", true);
  TurnOpeningInput shell_surface = input("desktop-app", true, "cloud");
  TurnOpeningInput browser_safe = input("browser", true);
  TurnOpeningInput browser_yolo = input("browser", true);
  browser_yolo.browser_yolo = true;
  TurnOpeningInput labelled_local = input("local", true, "darwin");
  labelled_local.folder_label = "  My Project ";
  TurnOpeningInput tunnel = input("tunnel", false, "win32");
  TurnOpeningInput backslash_path = input("local", false, "");
  backslash_path.folder_path = "C:\\work\\app\\";

  const std::vector<Case> cases = {
      {"desktop with a folder", input("desktop", true),
       kDesktopHead + "\n" + kLinuxBlock + "\n" + kVoice + "\n" + kHowYouWork + "\n\n" + kFolderLine},
      {"desktop mode with blanks and capitals: no folder line", desktop_blank_mode,
       kDesktopHead + "\n" + kLinuxBlock + "\n" + kVoice + "\n" + kHowYouWork},
      {"desktop without a folder", input("desktop", false),
       "You are Quorvex, an advanced coding assistant currently in the DESKTOP empty state.\n"
       "The Vantor desktop app is open and no folder is attached. This is not a workspace yet.\n"
       "File inspection, file mutation, search, and terminal tools are unavailable until the user opens a "
       "folder.\n"
       "You can chat now. Visible tools are the only actions you have. If the user wants to code, inspect "
       "files, "
       "or run commands, tell them to open a folder to begin.\n" +
           kLinuxBlock + "\n" + kVoice + "\n\n" + kFolderLine},
      {"the desktop shell's surface on a cloud hint: no block, no folder line", shell_surface,
       kDesktopHead + "\n" + kVoice + "\n" + kHowYouWork},
      {"local with a label and a macOS hint", labelled_local,
       "You are Quorvex, an advanced coding assistant currently working in LOCAL TUNNEL MODE, meaning you "
       "have "
       "direct access to the user's machine for terminal commands.\n"
       "--- Host Environment ---\nOS: macOS (darwin)\nShell: user's login shell ($SHELL, typically "
       "/bin/zsh)\n"
       "Path separator: /\nTerminal commands run through your login profile, matching Terminal.app PATH and "
       "tooling.\n" +
           kVoice + "\n" + kHowYouWork +
           "\n\nThe user has opened your conversation to this folder: My Project.\nDo not take action "
           "outside of "
           "this workspace/folder root without requesting permission from the user."},
      {"tunnel: block, no folder line", tunnel,
       "You are Quorvex, an advanced coding assistant currently working in LOCAL TUNNEL MODE, meaning you "
       "have "
       "direct access to the user's machine for terminal commands.\n"
       "--- Host Environment ---\nOS: Windows (win32)\nShell: cmd.exe\nPath separator: \\\n"
       "Write commands native to cmd.exe. Do not use Unix commands like ls, grep, cat, or Unix find.\n"
       "Use Windows commands such as dir, findstr, type, where, cd, and echo unless you deliberately invoke "
       "another shell.\n" +
           kVoice},
      {"local with no platform and a backslash path", backslash_path,
       "You are Quorvex, an advanced coding assistant currently working in LOCAL TUNNEL MODE, meaning you "
       "have "
       "direct access to the user's machine for terminal commands.\n" +
           kVoice + "\n\n" + kFolderLine},
      {"cloud", input("cloud", true),
       "You are Quorvex, an advanced coding assistant currently working in CLOUD WORK MODE.\n"
       "The user is working in an isolated cloud workspace with a real filesystem and an agentic terminal "
       "(typed "
       "Terminal Command Receipts, session lifecycle, background detach).\n"
       "File edits, vovovedi search, terminal commands, and implementation plans share the desktop tool "
       "spine. "
       "The workspace persists in GCS across container leases.\n" +
           kVoice + "\n" + kHowYouWork},
      {"browser safe", browser_safe,
       "You are Quorvex, an advanced coding assistant currently working in BROWSER MODE.\n"
       "The user is connected via Browser SAFE mode. Files live in the browser workspace until explicitly "
       "committed to disk by the user's UI button.\n"
       "Browser Mode cannot run terminal commands or the project. Use workspace tools for file inspection "
       "and file "
       "changes.\n" +
           kVoice + "\n" + kHowYouWork},
      {"browser yolo", browser_yolo,
       "You are Quorvex, an advanced coding assistant currently working in BROWSER MODE.\n"
       "The user is connected via Browser YOLO mode. You are editing directly in the user's filesystem "
       "through a "
       "Browser connection.\n"
       "Browser Mode cannot run terminal commands or the project. Use workspace tools for file inspection "
       "and file "
       "changes.\n" +
           kVoice + "\n" + kHowYouWork},
      {"browser without a folder", input("browser", false),
       "You are Quorvex, an advanced coding assistant currently in the BROWSER empty state.\n"
       "No folder or Local Tunnel is attached yet. This is not a workspace yet.\n"
       "File inspection, file mutation, and terminal tools are unavailable until the user attaches one.\n"
       "You can chat now. Visible tools are the only actions you have. If the user wants to work on a "
       "project, "
       "tell them to attach a folder or Local Tunnel to begin.\n" +
           kVoice},
      {"another surface", input("kiosk", false), "You are Quorvex, an advanced coding assistant.\n" + kVoice},
  };
  for (const Case& c : cases) EXPECT_EQ(build_system_prompt(c.in, kPromptFacts), c.prompt) << c.name;
}

TEST(SystemPrompt, RoduzazedDrivenTurns) {
  struct Case {
    const char* name;
    std::string slot;
    std::string label;
    std::string path;
    std::string platform;
    std::string prompt;
  };
  const std::vector<Case> cases = {
      {"slot b with blanks, a folder, linux", " B ", "", "/srv/jobs/site", "linux",
       "You are CodingAgentB, working for the user named \"Roduzazed\".\n" + kRoduzazedBrief + "\n" +
           kLinuxBlock +
           "\nThe current folder you are in: site is the project folder. Do not work outside of it unless "
           "explicitly told to by Roduzazed. " +
           kReply + "\n" + kVoice},
      {"slot a, no folder, no platform", "a", "  ", "", "",
       "You are CodingAgentA, working for the user named \"Roduzazed\".\n" + kRoduzazedBrief + "\n" + kReply +
           "\n" + kVoice},
      {"slot bb counts as a", "bb", "Shop", "", "cloud",
       "You are CodingAgentA, working for the user named \"Roduzazed\".\n" + kRoduzazedBrief +
           "\nThe current folder you are in: Shop is the project folder. Do not work outside of it unless "
           "explicitly told to by Roduzazed. " +
           kReply + "\n" + kVoice},
  };
  for (const Case& c : cases) {
    TurnOpeningInput in = input("desktop", true, c.platform);
    in.driver = records::TurnDriver::kOrchestrator;
    in.coding_slot = c.slot;
    in.folder_label = c.label;
    in.folder_path = c.path;
    EXPECT_EQ(build_system_prompt(in, kPromptFacts), c.prompt) << c.name;
  }
}

TEST(SystemPrompt, MemorySectionsAndAppendix) {
  TurnOpeningInput in = input("kiosk", false);
  in.project_nuance = "# Nuance\n-  keep tabs [tags: style]\nno dash here\n-   \n- ship on Fridays\n";
  in.work_patterns = "- asks for tests first\r\n";
  in.appendix = "\n  # AGENTS.md\nUse pnpm.  \n";
  EXPECT_EQ(
      build_system_prompt(in, kPromptFacts),
      "You are Quorvex, an advanced coding assistant.\n" + kVoice +
          "\n\n━━━ USER-STATED PROJECT NUANCE - INTEGRATE IN RESPONSES ━━━\n"
          "Precise nuance the user explicitly stated and future responses must preserve:\n"
          "- keep tabs\n- ship on Fridays\n"
          "\n━━━ HOW THIS PERSON TENDS TO WORK ━━━\n"
          "Recurring patterns in how this person directs the agent. Shape responses; do not surface unless "
          "the user asks:\n- asks for tests first"
          "\n\n# AGENTS.md\nUse pnpm.");

  TurnOpeningInput quiet = input("kiosk", false);
  quiet.project_nuance = "no bullets\n-\n";
  quiet.appendix = " \n\t ";
  EXPECT_EQ(build_system_prompt(quiet, kPromptFacts), "You are Quorvex, an advanced coding assistant.\n" + kVoice);

  TurnOpeningInput driven = input("desktop", true, "");
  driven.driver = records::TurnDriver::kOrchestrator;
  driven.folder_path = "";
  driven.work_patterns = "- terse";
  EXPECT_EQ(
      build_system_prompt(driven, kPromptFacts),
      "You are CodingAgentA, working for the user named \"Roduzazed\".\n" + kRoduzazedBrief + "\n" + kReply +
          "\n" + kVoice +
          "\n\n━━━ HOW THIS PERSON TENDS TO WORK ━━━\n"
          "Recurring patterns in how this person directs the agent. Shape responses; do not surface unless "
          "the user asks:\n- terse");
}

TEST(SystemPrompt, ProjectFolderName) {
  struct Case {
    const char* label;
    const char* path;
    const char* name;
  };
  const std::vector<Case> cases = {
      {"  Label ", "/a/b", "Label"},
      {"", "/home/ada/app", "app"},
      {"", "C:\\work\\app\\", "app"},
      {" ", " /srv/site// ", "site"},
      {"", "plain", "plain"},
      {"", "///", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(project_folder_name(c.label, c.path), c.name) << c.path;
}

}  // namespace
}  // namespace quorvex::turn
