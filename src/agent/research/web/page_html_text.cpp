#include "agent/research/web/page_html_text.h"

#include <re2/re2.h>

#include <memory>
#include <vector>

#include "agent/research/web/duckduckgo_results.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

const re2::RE2& title_pattern() {
  static const re2::RE2 pattern(R"((?is)<title\b[^>]*>(.*?)</title\s*>)");
  return pattern;
}

// Comments and the elements whose content is never shown; an element left open runs to the end.
const std::vector<std::unique_ptr<re2::RE2>>& hidden_patterns() {
  static const std::vector<std::unique_ptr<re2::RE2>> patterns = [] {
    std::vector<std::unique_ptr<re2::RE2>> built;
    built.push_back(std::make_unique<re2::RE2>(R"((?s)<!--.*?(?:-->|$))"));
    for (const char* tag : {"head", "script", "style", "noscript", "template", "svg", "iframe", "object"}) {
      const std::string name(tag);
      built.push_back(std::make_unique<re2::RE2>("(?is)<" + name + R"(\b[^>]*>.*?(?:</)" + name + R"(\s*>|$))"));
    }
    return built;
  }();
  return patterns;
}

const re2::RE2& line_break_pattern() {
  static const re2::RE2 pattern(R"([\r\n])");
  return pattern;
}

const re2::RE2& block_pattern() {
  static const re2::RE2 pattern(
      R"((?i)</?(?:address|article|aside|blockquote|br|caption|dd|div|dl|dt|fieldset|figcaption|figure|footer|)"
      R"(form|h[1-6]|header|hr|li|main|nav|ol|p|pre|section|table|td|th|tr|ul)\b[^>]*>)");
  return pattern;
}

}  // namespace

std::string page_html_title(std::string_view html) {
  std::string title;
  if (!re2::RE2::PartialMatch(html, title_pattern(), &title)) return {};
  return html_fragment_to_text(title);
}

std::string page_html_text(std::string_view html) {
  std::string text(html);
  for (const auto& pattern : hidden_patterns()) re2::RE2::GlobalReplace(&text, *pattern, " ");
  re2::RE2::GlobalReplace(&text, line_break_pattern(), " ");
  re2::RE2::GlobalReplace(&text, block_pattern(), "\n");
  std::vector<std::string> lines;
  for_each_line(text, [&](std::string_view line) {
    if (std::string plain = html_fragment_to_text(line); !plain.empty()) lines.push_back(std::move(plain));
  });
  return join_lines(lines);
}

}  // namespace quorvex::tools
