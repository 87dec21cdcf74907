#include "agent/tools/edit/exact_text_edit.h"

#include <string.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "support/text.h"

namespace quorvex::tools::edit {
namespace {

struct Splice {
  std::size_t start;
  std::size_t end;
  std::string_view insert;
};

ApplyFailure failure(std::string_view code, std::string_view path, std::string message) {
  return ApplyFailure{std::string(code), std::string(path), std::move(message)};
}

// An unsigned decimal with an optional leading "+" and no overflow.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The chosen splices applied left to right in one pass. Each must start at or after the point the
// one before it left the text at; the splices of one edit always do (their matches do not overlap).
std::string splice_all(std::string_view text, const std::vector<Splice>& splices, EditMode mode) {
  std::size_t extra = 0;
  for (const Splice& splice : splices) extra += splice.insert.size();
  std::string out;
  out.reserve(text.size() + extra);
  std::size_t cursor = 0;
  for (const Splice& splice : splices) {
    const std::size_t keep_to = mode == EditMode::Append ? splice.end : splice.start;
    out.append(text.substr(cursor, keep_to - cursor));
    out.append(splice.insert);
    cursor = mode == EditMode::Prepend ? splice.start : splice.end;
  }
  out.append(text.substr(cursor));
  return out;
}

bool splices_in_order(const std::vector<Splice>& splices, EditMode mode) {
  std::size_t cursor = 0;
  for (const Splice& splice : splices) {
    if (splice.start > splice.end) return false;
    const std::size_t keep_to = mode == EditMode::Append ? splice.end : splice.start;
    if (keep_to < cursor) return false;
    cursor = mode == EditMode::Prepend ? splice.start : splice.end;
  }
  return true;
}

// Splices out of order (never made by this engine's own search) are applied one at a time from
// the last to the first, each on the text the one after it left.
std::string splice_backwards(std::string_view text, const std::vector<Splice>& splices, EditMode mode) {
  std::string out(text);
  for (auto splice = splices.rbegin(); splice != splices.rend(); ++splice) {
    const std::size_t start = std::min(splice->start, out.size());
    const std::size_t end = std::min(std::max(splice->end, start), out.size());
    out = splice_at_match(out, start, end - start, splice->insert, mode);
  }
  return out;
}

}  // namespace

Occurrence parse_occurrence(const Json* value) {
  if (value == nullptr) return Occurrence::none();
  if (value->is_number_unsigned()) return Occurrence::nth(value->get<std::uint64_t>());
  if (value->is_number_integer()) {
    const auto n = value->get<std::int64_t>();
    return n >= 0 ? Occurrence::nth(static_cast<std::uint64_t>(n)) : Occurrence::none();
  }
  if (!value->is_string()) return Occurrence::none();
  const std::string text = ascii_lower(trim_white_space(value->get_ref<const std::string&>()));
  if (text.empty() || text == "one") return Occurrence::none();
  if (text == "all") return Occurrence::all();
  if (auto n = parse_unsigned_decimal(text)) return Occurrence::nth(*n);
  return Occurrence::none();
}

bool is_blank_text(std::string_view text) { return trim_white_space(text).empty(); }

std::vector<std::size_t> find_exact_matches(std::string_view text, std::string_view exact) {
  std::vector<std::size_t> matches;
  if (exact.empty()) return matches;
  // memmem searches in time linear in the text whatever the quote (a quote of common bytes, such
  // as indentation, would make a first-byte scan compare at nearly every position).
  std::size_t at = 0;
  while (at + exact.size() <= text.size()) {
    const void* found = ::memmem(text.data() + at, text.size() - at, exact.data(), exact.size());
    if (found == nullptr) break;
    const auto match = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    matches.push_back(match);
    at = match + exact.size();
  }
  return matches;
}

std::string splice_at_match(std::string_view text, std::size_t start, std::size_t length,
                            std::string_view insert, EditMode mode) {
  return splice_all(text, {Splice{start, start + length, insert}}, mode);
}

namespace {

// The splices an edit makes, or why it makes none. `spans` keeps the texts of elided-quote splices.
std::variant<std::vector<Splice>, ApplyFailure> choose_splices(std::string_view current,
                                                               std::string_view exact,
                                                               std::string_view insert, Occurrence occurrence,
                                                               std::string_view path,
                                                               const GiantBase64Locator& locate_giant_base64,
                                                               std::vector<GiantBase64Span>& spans) {
  if (exact.empty()) {
    return failure(
        kNoMatch, path,
        "files.make_edits on " + std::string(path) + " requires a non-empty exact_text_to_replace.");
  }
  std::vector<Splice> found;
  if (locate_giant_base64 && exact.find(kGiantBase64Marker) != std::string_view::npos) {
    auto located = locate_giant_base64(current, exact, insert);
    if (!located.ok()) {
      return failure(kNoMatch, path, "files.make_edits on " + std::string(path) + ": " + located.error());
    }
    spans = std::move(located).value();
    for (const GiantBase64Span& span : spans) found.push_back(Splice{span.start, span.end, span.text});
  } else {
    for (const std::size_t at : find_exact_matches(current, exact)) {
      found.push_back(Splice{at, at + exact.size(), insert});
    }
  }

  const std::size_t count = found.size();
  if (count == 0)
    return failure(kNoMatch, path, "exact_text_to_replace was not found in " + std::string(path) + ".");
  std::vector<Splice> chosen;
  switch (occurrence.kind) {
    case Occurrence::Kind::None:
      if (count != 1) {
        return failure(kAmbiguousMatch, path,
                       "exact_text_to_replace matched " + std::to_string(count) + " times in " +
                           std::string(path) + ". Pass occurrence (1-based or all).");
      }
      chosen = std::move(found);
      break;
    case Occurrence::Kind::All:
      chosen = std::move(found);
      break;
    case Occurrence::Kind::Nth: {
      const std::uint64_t n = occurrence.n == 0 ? 1 : occurrence.n;
      if (n - 1 >= count) {
        return failure(kAmbiguousMatch, path,
                       "exact_text_to_replace matched " + std::to_string(count) + " times in " +
                           std::string(path) + ". occurrence " + std::to_string(n) + " is out of range.");
      }
      chosen.push_back(found[static_cast<std::size_t>(n - 1)]);
      break;
    }
  }
  for (Splice& splice : chosen) {
    splice.start = std::min(splice.start, current.size());
    splice.end = std::min(splice.end, current.size());
  }
  return chosen;
}

std::string spliced(std::string_view text, const std::vector<Splice>& splices, EditMode mode) {
  if (!splices_in_order(splices, mode)) return splice_backwards(text, splices, mode);
  return splice_all(text, splices, mode);
}

bool blank_file_takes_replacement(std::string_view current, std::string_view insert, EditMode mode) {
  return mode == EditMode::Replace && is_blank_text(current) && !is_blank_text(insert);
}

}  // namespace

ExactEditResult apply_exact_text_edit(std::string_view current, std::string_view exact,
                                      std::string_view insert, Occurrence occurrence, EditMode mode,
                                      std::string_view path, const GiantBase64Locator& locate_giant_base64) {
  if (blank_file_takes_replacement(current, insert, mode)) return std::string(insert);
  std::vector<GiantBase64Span> spans;
  auto chosen = choose_splices(current, exact, insert, occurrence, path, locate_giant_base64, spans);
  if (auto* failed = std::get_if<ApplyFailure>(&chosen)) return std::move(*failed);
  return spliced(current, std::get<std::vector<Splice>>(chosen), mode);
}

std::optional<ApplyFailure> apply_exact_text_edit_in_place(std::string& text, std::string_view exact,
                                                           std::string_view insert, Occurrence occurrence,
                                                           EditMode mode, std::string_view path,
                                                           const GiantBase64Locator& locate_giant_base64,
                                                           std::size_t* spliced_at) {
  if (blank_file_takes_replacement(text, insert, mode)) {
    text.assign(insert);
    if (spliced_at != nullptr) *spliced_at = 0;
    return std::nullopt;
  }
  std::vector<GiantBase64Span> spans;
  auto chosen = choose_splices(text, exact, insert, occurrence, path, locate_giant_base64, spans);
  if (auto* failed = std::get_if<ApplyFailure>(&chosen)) return std::move(*failed);
  const std::vector<Splice>& splices = std::get<std::vector<Splice>>(chosen);
  if (spliced_at != nullptr && !splices.empty()) {
    std::size_t first = splices.front().start;
    for (const Splice& splice : splices) first = std::min(first, splice.start);
    *spliced_at = first;
  }
  if (splices.size() == 1 && splices.front().start <= splices.front().end) {
    // One splice moves only the text after it, within the buffer the text already has.
    const Splice& splice = splices.front();
    switch (mode) {
      case EditMode::Replace:
        text.replace(splice.start, splice.end - splice.start, splice.insert);
        break;
      case EditMode::Prepend:
        text.insert(splice.start, splice.insert);
        break;
      case EditMode::Append:
        text.insert(splice.end, splice.insert);
        break;
    }
    return std::nullopt;
  }
  text = spliced(text, splices, mode);
  return std::nullopt;
}

std::uint64_t line_number_at(std::string_view text, std::size_t offset) {
  const std::string_view head = text.substr(0, std::min(offset, text.size()));
  return 1 + static_cast<std::uint64_t>(std::count(head.begin(), head.end(), '\n'));
}

GiantBase64Locator giant_base64_locator() {
  return [](std::string_view file_text, std::string_view exact, std::string_view insert)
             -> Result<std::vector<GiantBase64Span>> {
    auto located = wire::locate_giant_base64_spans(file_text, exact, insert);
    if (!located) return std::vector<GiantBase64Span>{};
    return std::move(*located);
  };
}

}  // namespace quorvex::tools::edit
