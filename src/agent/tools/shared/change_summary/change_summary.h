#pragma once
// The change summary of a tool round: for each tool result a short list of items (what the call created,
// edited, read into CURRENT VERSIONS, ran or researched), rendered as one-line texts such as
// "✓ Edited: src/app.ts" wherever a round is shown or replayed compactly; and the items of terminal results
// (JSON objects as the tools write them). The items of file-edit and inspect results are their receipt lines
// (tools/wire/receipt_summary.h).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "agent/core/round/round_summary_item.h"

namespace quorvex::tools {

// The line of one item; empty for a kind with an empty list, for "nothing to report", a failed run, query
// paths and the checks and toolchains of writes (those are shown apart). A detail shows under its line when
// its level is above 0. Terminal seated paths that are among the CURRENT VERSIONS paths (both normalised)
// are marked " (In CURRENT VERSIONS above)". A run's result is the address it brought up.
std::string render_change_summary(const RoundSummaryItem& item, const std::vector<std::string>& current_versions);
// The non-empty lines of the items joined by "\n".
std::string render_change_summary_lines(const std::vector<RoundSummaryItem>& items,
                                        const std::vector<std::string>& current_versions);
// The lines of one call's items ("" for a call not in the map).
std::string render_change_summary_for_call(std::string_view call_id,
                                           const std::map<std::string, std::vector<RoundSummaryItem>>& items,
                                           const std::vector<std::string>& current_versions);

// A Ran item (when there is a command) and at most one TerminalSeatedPaths item.
std::vector<RoundSummaryItem> summarize_terminal_result(const Json& result);
// "✓ Sent terminal input", "✓ Read terminal", "✓ Stopped `<command>`" or "✓ Stopped terminal" by the
// trimmed "terminalVerb"; nothing for another verb.
std::optional<std::string> terminal_control_verb_line(const Json& result);

// "Result: 1 match for "q1", "q2"." when "queryFold" is true and "queries" holds non-blank strings.
std::optional<std::string> render_query_fold_line(const Json& result);
// No "inspectSeats" entry has the trimmed status "complete".
bool inspect_has_no_complete_seat(const Json& result);

// The inspect text that carries the file bodies inline: the query fold line, the deposit text (the
// result's rendered deposit blocks, when not blank) and the seats' notes, joined by blank lines;
// "Inspect produced no file body." when there is nothing.
std::string inline_inspect_text(const Json& result, const std::optional<std::string>& deposit_text);
// The inspect text when the bodies went into CURRENT VERSIONS: the query fold line, the paths read into
// CURRENT VERSIONS, the notes of empty complete seats and of the other seats, joined by blank lines;
// "Inspect failed: no typed seat outcomes." when there is nothing.
std::string current_versions_inspect_text(const Json& result);

}  // namespace quorvex::tools
