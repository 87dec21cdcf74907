#include "agent/turn/prompt/design_stance.h"

#include "support/text.h"

namespace quorvex::turn {
namespace {

// The checklist as it is stored: Markdown, CR LF line ends, a blank line between lines.
constexpr std::string_view kDesignStance =
    "# Design Stance\r\n\r\n"
    "Before any mutation that touches the UI, challenge your plan against these five.\r\n\r\n"
    "Treat the viewer as stateless \u2014 a human glancing at the screen with no memory of how they "
    "arrived, no knowledge of your product's conventions, no patience. What they understand, in what "
    "order, in that glance, is all the screen has. Intuitive means legible to a stateless glance.\r\n\r\n"
    "Answer each one specifically, for THIS screen, not in the abstract. A generic answer is no "
    "answer.\r\n\r\n"
    "### 1. The glance identity\r\n\r\n"
    "A stateless viewer lands here with no memory. In the first glance, what do they understand this "
    "*is* \u2014 and what did they come here to do? What single element carries that? If the first glance "
    "doesn't tell them where they are and why, the rest of the screen works from behind.\r\n\r\n"
    "### 2. The eye order\r\n\r\n"
    "Watch a stateless viewer's eye move: first, second, never. Does that sequence match the order "
    "they need to understand in? Where does the eye land that teaches nothing? Equal weight aims the "
    "eye at nothing \u2014 refuse it. The eye finds the isolated, weighted thing first; decide what that "
    "is.\r\n\r\n"
    "### 3. The disclosure cut\r\n\r\n"
    "Of everything visible, what must be clear and guiding *now*, and what can be hidden until they "
    "ask? What's on the screen that a stateless glance would skip but that's pulling weight \u2014 and is "
    "that weight earned? Progressive disclosure is not hiding things; it's respecting that a glance "
    "can only carry so much. Show what teaches; hide what waits.\r\n\r\n"
    "### 4. The premium signal\r\n\r\n"
    "What single polish reads as \"this was cared for\" rather than \"this was decorated\"? Where does "
    "polish add clarity, and where does it add noise? Premium is materiality, rhythm, and restraint \u2014"
    " not gradients, glow, or motion for its own sake. Things for the sake of things fail this "
    "question. If you can't name what the polish is *doing*, it's decoration.\r\n\r\n"
    "### 5. The word test\r\n\r\n"
    "Read every word as if you've never seen this product. Does each word mean what it says to a "
    "stateless reader? Which word would they misread, and what does it actually mean to them? Labels "
    "are not structure \u2014 they are voice. All-caps tax-form labels, jargon, and internal names fail "
    "this. The words are a composition to be looked at that happens to be readable.\r\n\r\n"
    "---\r\n\r\n"
    "Before you place a single element, run the five. If a specific answer to any one wouldn't change"
    " what you place, you're performing the question, not holding it.\r\n";

}  // namespace

std::string_view design_stance_text() { return trim_white_space(kDesignStance); }

std::string render_design_stance(const records::MiseArguments& answer) {
  const std::string_view expects = trim_white_space(answer.user_expects);
  std::string text = "User expects: " + (expects.empty() ? std::string("(none)") : std::string(expects));
  if (answer.ui_work != "not_applicable") text += "\n\n---\n\n" + std::string(design_stance_text());
  return text;
}

std::string compose_design_system_text(std::string_view first, std::string_view second) {
  const std::string_view head = trim_white_space(first);
  const std::string_view body = trim_white_space(second);
  if (!head.empty()) return std::string(head) + "\n\n---\n\n" + std::string(body);
  return "# Design system\n\n" + std::string(body) + "\n";
}

}  // namespace quorvex::turn
