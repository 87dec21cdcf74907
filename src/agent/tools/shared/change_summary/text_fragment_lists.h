#pragma once
// The fragments of a text that is joined from a few parts (an edit result's body and notes, a receipt line, the
// listing lines of a call): the fragments that carry nothing are left out before the caller joins the rest with
// its own separator, so the joined text never holds empty segments or doubled separators. Order is kept;
// nothing is sorted or de-duplicated. "Trimmed" removes Unicode white space.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/round_summary_item.h"

namespace quorvex::tools {

// Each fragment trimmed; the fragments that are then empty left out.
std::vector<std::string> collect_trimmed_texts(std::initializer_list<std::string_view> fragments);
// Each fragment as it is; only the empty ones left out (a fragment of one space stays).
std::vector<std::string> collect_present_texts(std::initializer_list<std::string_view> fragments);
// The line render_change_summary gives each item (with the CURRENT VERSIONS paths), the empty ones left out.
std::vector<std::string> collect_change_summaries(const std::vector<RoundSummaryItem>& items,
                                                  const std::vector<std::string>& current_versions);

}  // namespace quorvex::tools
