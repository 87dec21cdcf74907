#pragma once
// The texts a web research answers with: the brief rendered from the summary's reply and the raw
// research digest that stands in when there is no summary.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "agent/research/web/web_research_items.h"
#include "records/replies/research_replies.h"
#include "support/json.h"

namespace quorvex::tools {

inline constexpr std::string_view kNoBriefReturned = "No brief returned.";
inline constexpr std::string_view kNoPageText = "No page text returned from browser deepen.";

// "<n> lookups" for two or more, the lookup itself for one, "public web" for none.
std::string web_research_scope(const std::vector<std::string>& lookups);

// "# Web Research: <scope>", a blank line, then every read page that has text ("## <n>. <title, else
// URL>", "URL: <url>", a blank line, the text, a blank line), or, when none has, the no-text line
// and each lookup's results as link lines ("- [<title, else URL>](<url>)", the snippet under it
// indented by two spaces when it is not blank). Trimmed.
std::string build_web_research_input(const std::vector<std::string>& lookups, const std::vector<WebResearchPage>& pages,
                                     const std::vector<WebLookup>& serps);

// "# Web Research: <scope>", a blank line, the trimmed brief (kNoBriefReturned when blank), then,
// when one qualifies, a blank line, "## Sources" and "<n>. [<title, else URL>](<url>)" for the
// first eight sources whose trimmed address is not blank and not already quoted in the brief
// (ASCII case ignored). Trimmed.
std::string render_web_research_brief(const std::vector<std::string>& lookups, std::string_view brief,
                                      const std::vector<records::SummarySource>& sources);

}  // namespace quorvex::tools
