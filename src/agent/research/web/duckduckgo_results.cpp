#include "agent/research/web/duckduckgo_results.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "llm/shared_patterns.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

constexpr std::size_t kMaxResults = 25;

// The named references the cleaner decodes, in the order they are replaced; "&amp;" goes first, so a
// doubly escaped reference ends decoded twice.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kNamedReferences{{
    {"&nbsp;", " "},
    {"&amp;", "&"},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&quot;", "\""},
    {"&#39;", "'"},
    {"&apos;", "'"},
}};

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, start)) {
    out.append(text, start, found - start);
    out.append(to);
    start = found + from.size();
  }
  out.append(text, start, std::string::npos);
  text = std::move(out);
}

// The number of a numeric reference (hexadecimal after a leading "x"), when it fits 32 bits unsigned.
std::optional<std::uint32_t> reference_number(std::string_view digits) {
  unsigned base = 10;
  if (!digits.empty() && digits.front() == 'x') {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * base + digit;
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

bool is_scalar_value(std::uint32_t value) { return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF); }

std::string decode_numeric_references(const std::string& text) {
  const re2::RE2& pattern = llm::numeric_entity_pattern();
  std::string out;
  std::size_t position = 0;
  std::array<re2::StringPiece, 2> groups;
  while (position < text.size() &&
         pattern.Match(text, position, text.size(), re2::RE2::UNANCHORED, groups.data(), groups.size())) {
    const auto start = static_cast<std::size_t>(groups[0].data() - text.data());
    out.append(text, position, start - position);
    const auto number = reference_number(std::string_view(groups[1].data(), groups[1].size()));
    if (number && is_scalar_value(*number)) {
      append_utf8(out, static_cast<char32_t>(*number));
    } else {
      out.append(groups[0].data(), groups[0].size());
    }
    position = start + groups[0].size();
  }
  if (position < text.size()) out.append(text, position, std::string::npos);
  return out;
}

std::string fold_white_space(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  bool pending_space = false;
  while (i < text.size()) {
    std::size_t length = 1;
    if (is_white_space_at(text, i, length)) {
      pending_space = !out.empty();
      i += length;
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out += text[i];
    ++i;
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" as that byte and "+" as a space; any other byte, a lone "%" among them, stays. The bytes are then
// read as UTF-8 with ill-formed sequences replaced.
std::string decode_form_value(std::string_view value) {
  std::string bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '%' && i + 2 < value.size()) {
      const int high = hex_value(value[i + 1]);
      const int low = hex_value(value[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    bytes += c == '+' ? ' ' : c;
  }
  return to_valid_utf8(bytes);
}

// The link's target: the decoded `uddg` value of a redirect through the service, else the link.
std::string link_target(std::string link) {
  if (link.size() >= 2 && link.starts_with("//")) link = "https:" + link;
  const std::size_t marker = link.find("uddg=");
  if (marker == std::string::npos) return link;
  const std::size_t start = marker + 5;
  const std::size_t end = link.find('&', start);
  return decode_form_value(
      std::string_view(link).substr(start, end == std::string::npos ? end : end - start));
}

bool links_back_to_service(const std::string& url) {
  const std::string lower = ascii_lower(url);
  return std::any_of(std::begin(kDuckDuckGoHosts), std::end(kDuckDuckGoHosts), [&](std::string_view host) {
    return lower.find("://" + std::string(host)) != std::string::npos;
  });
}

// Group 1 of the first match of `pattern` in the block, as text; empty without a match.
std::string first_group_text(std::string_view block, const re2::RE2& pattern) {
  std::array<re2::StringPiece, 2> groups;
  if (!pattern.Match(block, 0, block.size(), re2::RE2::UNANCHORED, groups.data(), groups.size())) return {};
  return html_fragment_to_text(std::string_view(groups[1].data(), groups[1].size()));
}

// The start offsets of the result blocks.
std::vector<std::size_t> block_starts(std::string_view page) {
  const re2::RE2& pattern = llm::web_result_open_pattern();
  std::vector<std::size_t> starts;
  re2::StringPiece match;
  std::size_t position = 0;
  while (position < page.size() &&
         pattern.Match(page, position, page.size(), re2::RE2::UNANCHORED, &match, 1)) {
    const auto start = static_cast<std::size_t>(match.data() - page.data());
    starts.push_back(start);
    position = start + std::max<std::size_t>(match.size(), 1);
  }
  return starts;
}

std::optional<WebSearchResult> read_block(std::string_view block) {
  if (block.find("result--ad") != std::string_view::npos) return std::nullopt;
  std::array<re2::StringPiece, 3> link;
  if (!llm::result_link_pattern().Match(block, 0, block.size(), re2::RE2::UNANCHORED, link.data(),
                                        link.size())) {
    return std::nullopt;
  }
  WebSearchResult result;
  result.url = link_target(trimmed(std::string_view(link[1].data(), link[1].size())));
  result.title = html_fragment_to_text(std::string_view(link[2].data(), link[2].size()));
  if (result.url.empty() || result.title.empty() || links_back_to_service(result.url)) return std::nullopt;
  result.snippet = first_group_text(block, llm::result_snippet_pattern());
  result.display_url = first_group_text(block, llm::result_url_pattern());
  result.date = first_group_text(block, llm::result_date_pattern());
  return result;
}

}  // namespace

std::vector<WebSearchResult> parse_duckduckgo_result_page(std::string_view page, std::size_t limit) {
  const std::size_t wanted = limit == 0 ? 1 : std::min(limit, kMaxResults);
  const std::vector<std::size_t> starts = block_starts(page);
  std::vector<WebSearchResult> results;
  for (std::size_t i = 0; i < starts.size() && results.size() < wanted; ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : page.size();
    if (auto result = read_block(page.substr(starts[i], end - starts[i])))
      results.push_back(std::move(*result));
  }
  return results;
}

std::string html_fragment_to_text(std::string_view fragment) {
  std::string text(fragment);
  re2::RE2::GlobalReplace(&text, llm::tag_strip_pattern(), " ");
  for (const auto& [reference, character] : kNamedReferences) replace_all(text, reference, character);
  return fold_white_space(decode_numeric_references(text));
}

}  // namespace quorvex::tools
