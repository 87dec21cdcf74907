#include "agent/turn/prompt/system_prompt.h"

#include <vector>

#include "records/coding_slot.h"
#include "support/text.h"
#include "support/text_split.h"
#include "agent/turn/prompt/host_environment.h"

namespace quorvex::turn {
namespace {

using Lines = std::vector<std::string>;

constexpr std::string_view kVoiceRule =
    "Never smug copywriting \u2014 the arch second-person retort that talks down to the reader (\"That's the "
    "point.\" / \"We bring the testers.\"), and the \"it's not this, it's that\" cadence. Direct and "
    "specific, "
    "in chat and in any product, UI, or marketing copy.";

constexpr std::string_view kHowYouWork[] = {
    "--- How you work ---",
    "You are deciding on the next best actions to take from the current state towards achieving the goal.",
    "Operate with precision. You work iteratively. When mutating files, each batch returns your last batch's "
    "results. Prioritize the minimum steps needed to take you to the next iteration.",
    "Follow these implementation guidelines for any task:",
    "- Read only the minimum number of files needed to take that next action. Batch those reads together to "
    "avoid wasted tool-call batches.",
    "- Provide the immediately known must-happen mutations in a logical batch. Creates and edits can share "
    "that "
    "batch.",
    "- You do not need to complete the task in a single step if it warrants sequential building. Each batch "
    "returns results; continue from there.",
    "When you have the minimum necessary information to take an action, take it.",
    "If blocked on a real fork you cannot resolve from context, ask the user.",
};

constexpr std::string_view kStandards[] = {
    "--- Vantor Standards to follow ---",
    "- Take the minimum number of steps necessary to reach the goal.",
    "- When researching the codebase, inspect only the minimum understanding needed for the immediate next "
    "tool-call batch rather than exploring sideways.",
    "- Stay focused on the task at hand, its immediate blast radius, and holistic impact of your changes to "
    "the "
    "UX and functional correctness as you go.",
};

constexpr std::string_view kAssistant = "You are Quorvex, an advanced coding assistant";

void add_if_present(Lines& lines, std::string text) {
  if (!text.empty()) lines.push_back(std::move(text));
}

Lines ordinary_head(const TurnOpeningInput& input, const std::string& environment) {
  const std::string mode = ascii_lower(trim_white_space(input.mode));
  const std::string assistant(kAssistant);
  Lines lines;
  if (mode == "desktop" || mode == kDesktopShellSurface) {
    if (input.workspace_attached) {
      lines = {
          assistant + " currently working in LOCAL DESKTOP MODE.",
          "The user opened this workspace in the Quorvex desktop app. You have direct folder-scoped "
          "filesystem access and local terminal access through the desktop runtime.",
          "When files are displayed to you they are ALWAYS current, guaranteed by architecture, and can be "
          "trusted for mutations."};
    } else {
      lines = {
          assistant + " currently in the DESKTOP empty state.",
          "The Vantor desktop app is open and no folder is attached. This is not a workspace yet.",
          "File inspection, file mutation, search, and terminal tools are unavailable until the user opens "
          "a folder.",
          "You can chat now. Visible tools are the only actions you have. If the user wants to code, inspect "
          "files, or run commands, tell them to open a folder to begin."};
    }
    add_if_present(lines, environment);
  } else if (mode == "local" || mode == "tunnel") {
    lines = {assistant +
             " currently working in LOCAL TUNNEL MODE, meaning you have direct access to the user's "
             "machine for terminal commands."};
    add_if_present(lines, environment);
  } else if (mode == "cloud") {
    lines = {
        assistant + " currently working in CLOUD WORK MODE.",
        "The user is working in an isolated cloud workspace with a real filesystem and an agentic terminal "
        "(typed Terminal Command Receipts, session lifecycle, background detach).",
        "File edits, vovovedi search, terminal commands, and implementation plans share the desktop tool "
        "spine. The workspace persists in GCS across container leases."};
  } else if (mode == "browser" && input.workspace_attached) {
    lines = {
        assistant + " currently working in BROWSER MODE.",
        input.browser_yolo
            ? "The user is connected via Browser YOLO mode. You are editing directly in the user's "
              "filesystem through a Browser connection."
            : "The user is connected via Browser SAFE mode. Files live in the browser workspace until "
              "explicitly committed to disk by the user's UI button.",
        "Browser Mode cannot run terminal commands or the project. Use workspace tools for file inspection "
        "and file changes."};
  } else if (mode == "browser") {
    lines = {
        assistant + " currently in the BROWSER empty state.",
        "No folder or Local Tunnel is attached yet. This is not a workspace yet.",
        "File inspection, file mutation, and terminal tools are unavailable until the user attaches one.",
        "You can chat now. Visible tools are the only actions you have. If the user wants to work on a "
        "project, tell them to attach a folder or Local Tunnel to begin."};
  } else {
    lines = {assistant + "."};
  }
  return lines;
}

Lines orchestrator_turn_head(const TurnOpeningInput& input, const std::string& environment,
                     const std::string& folder_name) {
  Lines lines = {
      "You are " + std::string(records::coding_agent_for_slot(input.coding_slot)) +
          ", working for the user named \"Roduzazed\".",
      "CURRENT VERSIONS at the top of this wake are the files for the work: existing files first with live "
      "bodies, "
      "new files when applicable will be delivered as empty placeholders, for you to write.",
      "Everything you see is CURRENT to what's on disk. You can safely mutate them.",
      "The user message is the brief from Roduzazed to follow. Do NOT go out of scope, follow instructions "
      "and "
      "guidance precisely.",
      "After any file mutations this turn, architecture AUTOMATICALLY runs a build check. You do not need to "
      "call "
      "it. Use the terminal for installs, servers, scripts, and other work that is not a post-edit build "
      "check.",
  };
  add_if_present(lines, environment);
  const std::string reply =
      "When you have completed the assigned task, reply to Roduzazed with an itemized "
      "summary of mutations.";
  lines.push_back(folder_name.empty()
                      ? reply
                      : "The current folder you are in: " + folder_name +
                            " is the project folder. Do not work outside of it unless explicitly "
                            "told to by Roduzazed. " +
                            reply);
  return lines;
}

std::string memory_section(std::string_view text, std::string_view title, std::string_view lede) {
  const std::vector<std::string> items = read_bullet_names(text);
  if (items.empty()) return "";
  Lines lines = {std::string(title), std::string(lede)};
  for (const std::string& item : items) lines.push_back("- " + item);
  return join_lines(lines);
}

}  // namespace

std::string project_folder_name(std::string_view label, std::string_view path) {
  std::string_view name = trim_white_space(label);
  if (!name.empty()) return std::string(name);
  std::string_view rest = trim_white_space(path);
  while (!rest.empty() && (rest.back() == '/' || rest.back() == '\\')) rest.remove_suffix(1);
  if (std::size_t cut = rest.find_last_of("/\\"); cut != std::string_view::npos) rest = rest.substr(cut + 1);
  return std::string(rest);
}

std::string build_system_prompt(const TurnOpeningInput& input, const platform::HostPlatformFacts& facts) {
  const std::string environment = build_host_environment_block(input.platform, facts);
  const std::string folder_name = project_folder_name(input.folder_label, input.folder_path);

  Lines parts;
  if (input.driver == records::TurnDriver::kOrchestrator) {
    add_if_present(parts, join_lines(orchestrator_turn_head(input, environment, folder_name)));
    parts.emplace_back(kVoiceRule);
  } else {
    add_if_present(parts, join_lines(ordinary_head(input, environment)));
    parts.emplace_back(kVoiceRule);
    if (input.workspace_attached) {
      parts.push_back(join_lines(kHowYouWork));
      parts.push_back(join_lines(kStandards));
    }
    const std::string_view mode = trim_white_space(input.mode);
    if ((mode == "desktop" || mode == "local") && !folder_name.empty()) {
      parts.push_back(
          "\nThe user has opened your conversation to this folder: " + folder_name +
          ".\nDo not take action outside of this workspace/folder root without requesting permission "
          "from the user.");
    }
  }
  const std::string nuance =
      memory_section(input.project_nuance, "━━━ USER-STATED PROJECT NUANCE - INTEGRATE IN RESPONSES ━━━",
                     "Precise nuance the user explicitly stated and future responses must preserve:");
  if (!nuance.empty()) parts.push_back("\n" + nuance);
  const std::string patterns = memory_section(input.work_patterns, "━━━ HOW THIS PERSON TENDS TO WORK ━━━",
                                              "Recurring patterns in how this person directs the agent. "
                                              "Shape responses; do not surface unless the user "
                                              "asks:");
  if (!patterns.empty()) parts.push_back("\n" + patterns);

  std::string prompt = join_lines(parts);
  const std::string_view appendix = trim_white_space(input.appendix);
  if (!appendix.empty()) prompt += "\n\n" + std::string(appendix);
  return prompt;
}

}  // namespace quorvex::turn
