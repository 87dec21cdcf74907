#include "agent/builtin_skills/builtin_skill_texts.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvex::tools {
namespace {

// Each line followed by CR LF, as the two documents are stored.
std::string crlf_lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace

const std::string& design_skill_text() {
  static const std::string text = crlf_lines({
      "# Design Stance",
      "",
      "Before any mutation that touches the UI, challenge your plan against these five.",
      "",
      "The viewer is stateless: a human glancing at the screen with no memory of how they "
      "arrived, no knowledge of the product's conventions and no patience at all for puzzles. "
      "They did not watch you build it and they will not read the docs first. Intuitive means "
      "legible to a stateless glance.",
      "",
      "Answer each question specifically for this screen. A generic answer is no answer; if it "
      "would fit any screen, it does not count. Write the answer down before you write the "
      "markup, and keep it beside the change while you work.",
      "",
      "### 1. The glance identity",
      "",
      "What does the first glance identify? Name what this screen is and what the viewer came "
      "here to do, then name the one element that carries it. If two elements compete to say it, "
      "neither does. If nothing says it, the viewer guesses, and most of the time guesses wrong.",
      "",
      "### 2. The eye order",
      "",
      "Which element does the eye find first, which second, and which never? The order in which "
      "the eye moves must match the order in which the screen is understood: size, contrast, "
      "position and space decide it, not intent. Trace the path once with your eyes half closed. "
      "Equal weight aims the eye at nothing — refuse it.",
      "",
      "### 3. The disclosure cut",
      "",
      "What must be clear now, and what can wait? Show what teaches the next step; hide what "
      "waits until it is asked for. Putting everything on the screen at once is a decision not "
      "made, and hiding what the viewer needs now is the same failure turned around.",
      "",
      "### 4. The premium signal",
      "",
      "Which single polish reads as cared for rather than decorated? Look for it in materiality, "
      "rhythm and restraint: consistent spacing, honest type, quiet surfaces, edges that line up, "
      "states that answer at once. Gradients, glow and motion for their own sake read as "
      "decoration, not care. Choose one, and do it fully; three half-done flourishes read as "
      "noise.",
      "",
      "### 5. The word test",
      "",
      "Does every word mean what it says to a stateless reader? Read each label as a stranger "
      "would, with nothing but the screen to go on. No all-caps form labels, no jargon, no "
      "internal names or code words, no two names for one thing, no button that hides what it "
      "does. Labels are not structure — they are voice.",
      "",
      "---",
      "",
      "Before you place a single element, run the five. If a specific answer to any one wouldn't "
      "change what you place, you're performing the question, not holding it.",
  });
  return text;
}

const std::string& copywriting_skill_text() {
  static const std::string text = crlf_lines({
      "# Copywriting Skill",
      "",
      "Use this when writing new copy is part of the task: headlines, CTAs, product UI strings, "
      "landing copy, emails, empty states, errors, or other user-facing words.",
      "",
      "Match the product voice already in the workspace: read the nearby copy first and follow "
      "its tone, length and specificity. If there is none yet, write plainly and simply, and let "
      "the product set the voice later.",
      "",
      "Write for the exact surface: one job per string, concrete over clever, and no filler. A "
      "button names its action; an error says what happened and what to do next.",
      "",
      "Never write smug copy: no condescending, knowing second-person editorial voice, no wink at "
      "the reader, and no \"it's not this, it's that\" cadence, neither in chat nor in any piece of "
      "copy.",
      "",
      "When editing existing copy, preserve its meaning and constraints unless the task asks to "
      "change them; keep names, numbers and promises intact.",
      "",
      "Prefer short alternatives when several options fit; do not pad with synonyms or marketing fog.",
  });
  return text;
}

const std::string& create_or_update_skill_text() {
  static const std::string text =
      "# Create Or Update Skill\n"
      "\n"
      "Workspace-owned skills are flat markdown files in `/.WorkspaceBrain/skills`.\n"
      "Project-owned skills are represented from `/.agents/skills/<skill-name>/SKILLS.md` or "
      "`/.agents/skills/<skill-name>/SKILL.md`; do not copy them into WorkspaceBrain.\n"
      "Create or update a WorkspaceBrain skill by writing a descriptive `.md` file in the WorkspaceBrain "
      "skills folder.\n"
      "`design` and `copywriting` are system-set skills, not workspace skill files. "
      "Do not create or edit them.\n"
      "Keep each skill focused on one reusable project capability, convention, or workflow.\n";
  return text;
}

const std::string* builtin_skill_text(std::string_view name) {
  if (name == kDesignSkillName) return &design_skill_text();
  if (name == kCopywritingSkillName) return &copywriting_skill_text();
  if (name == kCreateOrUpdateSkillName) return &create_or_update_skill_text();
  return nullptr;
}

}  // namespace quorvex::tools
