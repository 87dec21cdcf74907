#pragma once
// The text a reader sees of an HTML page, for research tools that fetch pages without a browser:
// what scripts, styles and other hidden parts hold is dropped, block elements break lines, and
// each line is plain text (tags removed, references decoded, white space folded).

#include <string>
#include <string_view>

namespace quorvex::tools {

// The text of the page's first <title>, plain; empty without one.
std::string page_html_title(std::string_view html);

// The page's visible text, one line per block, blank lines dropped, no line break at either end.
std::string page_html_text(std::string_view html);

}  // namespace quorvex::tools
