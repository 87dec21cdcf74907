#include "glimmerod/analyze_reply.h"

#include "support/text.h"

namespace quorvex::glimmerod {

namespace {

std::optional<std::string> labelled_line(std::string_view text, std::string_view label) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_white_space(line);
    if (line.starts_with(label)) {
      const std::string_view rest = trim_white_space(line.substr(label.size()));
      if (!rest.empty()) return std::string(rest);
    }
    start = end + 1;
  }
  return std::nullopt;
}

// The text without trailing white space (the Unicode White_Space property).
std::string_view trim_end(std::string_view text) {
  const std::string_view trimmed_text = trim_white_space(text);
  if (trimmed_text.empty()) return {};
  return text.substr(0, static_cast<std::size_t>(trimmed_text.data() - text.data()) + trimmed_text.size());
}

}  // namespace

AnalyzeReply split_glimmerod_reply(std::string_view reply) {
  AnalyzeReply out;
  out.blueprint_zip_url = labelled_line(reply, "Blueprint zip:");
  out.human_view_url = labelled_line(reply, "Human HTML view:");
  out.overview = trimmed(reply);
  if (!out.blueprint_zip_url) return out;
  const std::string marker = "Blueprint zip: " + *out.blueprint_zip_url;
  const std::size_t at = reply.find(marker);
  if (at == std::string_view::npos) return out;
  std::string_view before = reply.substr(0, at);
  if (const std::size_t rule = before.rfind("\n---\n"); rule != std::string_view::npos) {
    before = before.substr(0, rule);
  }
  out.overview = trimmed(before);
  return out;
}

std::string strip_deposit_section(std::string_view text) {
  constexpr std::string_view kHeading = "\n## Vantor deposit\n";
  const std::size_t at = text.find(kHeading);
  if (at == std::string_view::npos) return std::string(text);
  std::size_t cut = at;
  if (at >= 4 && text.substr(at - 4, 4) == "\n---") {
    cut = at - 4;
  } else if (at >= 5 && text.substr(at - 5, 5) == "\n---\n") {
    cut = at - 5;
  }
  return std::string(trim_end(text.substr(0, cut)));
}

}  // namespace quorvex::glimmerod
