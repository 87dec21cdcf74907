#pragma once
// The fixed texts of a designer job: the two agents' mandates, the message the Coder gets each round,
// the Designer's user message, the Designer's two tools, and the summaries and errors its start and
// end answer with.

#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::orchestrator::designer {

// CR LF line breaks; the Designer's has none after its last line, the Coder's has one.
extern const std::string_view kDesignerMandate;
extern const std::string_view kCoderMandate;

inline constexpr std::string_view kFirstWakePrefix = "Begin the design fight. The WHAT: ";
inline constexpr std::string_view kLaterWakePrefix =
    "Re-look the live surface against the design system. The Coder has shipped an iteration. Run the three "
    "layers against what is now on the surface. Last challenge: ";
inline constexpr std::string_view kCoderChallengeLead =
    "\n\n---\n\nThe Designer has challenged your last iteration. Answer each finding by iterating or defending. "
    "Ship the iteration now.\n\nDesigner challenge:\n";

inline constexpr std::string_view kChallengeTool = "issue_design_challenge";
inline constexpr std::string_view kSignOffTool = "mark_design_signed_off";
inline constexpr std::string_view kDesignerCallerTag = "vantor_designer";
// The wake list shows the Designer's calls under the Lite proxy's actor.
inline constexpr std::string_view kDesignerWakeActor = "lite_proxy";
inline constexpr std::string_view kDesignerLiveActor = "designer";
inline constexpr double kDesignerTemperature = 0.2;
// Coder turns a fight may run; the last one is not reviewed.
inline constexpr unsigned kDesignerRoundCeiling = 12;

inline constexpr std::string_view kDesignSystemFileName = "design-system.md";

// Exits of the fight: status and summary.
inline constexpr std::string_view kRoundCeiling = "Designer reached the round ceiling without sign-off.";
inline constexpr std::string_view kWakeFailedPrefix = "Designer wake failed: ";
inline constexpr std::string_view kSignedOff = "Designer signed off; design system delivered.";
inline constexpr std::string_view kNoChallenge = "Designer issued no challenge and did not sign off.";
inline constexpr std::string_view kCoderFailedPrefix = "Coder wake failed: ";
inline constexpr std::string_view kDesignSystemUnwritten =
    "Designer signed off, but design-system.md could not be written: ";

// Refusals of the start, in the order of its checks.
inline constexpr std::string_view kThreadRequired = "threadId is required for designer takeover.";
inline constexpr std::string_view kFolderRequired = "Designer takeover requires a folder bound to this chat.";
inline constexpr std::string_view kBriefRequired = "Designer takeover requires a brief (the WHAT after @designer).";
inline constexpr std::string_view kModelRequired = "Designer takeover requires a selected model.";
// "This chat already has a live job (<id>)."
std::string live_job_refusal(std::string_view job_id);

// The Designer's user message: the brief on the first wake, the last challenge on every later one.
std::string designer_user_message(bool first_wake, std::string_view brief, std::string_view last_challenge);
// The Coder's message: its mandate, the lead and the challenge as the Designer wrote it.
std::string coder_message(std::string_view challenge);

// The two function tools, in the order issue_design_challenge, mark_design_signed_off.
std::vector<Json> build_designer_tools();
// The Designer must call a tool and chooses which: "required".
Json designer_tool_choice();

}  // namespace quorvex::orchestrator::designer
