#pragma once
// The argument schemas of the research tools and the tools that act towards the user
// (whiteboard, questions).

#include <cstdint>

#include "support/json.h"

namespace quorvex::tools {

// The most web lookups one research_web call runs; the schema and the tool's description both state it.
inline constexpr std::uint64_t kMaxWebLookupsPerRound = 4;

Json user_ask_question_schema();

}  // namespace quorvex::tools
