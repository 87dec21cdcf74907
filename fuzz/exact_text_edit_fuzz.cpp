// Fuzz target of the exact-text edit engine: for any file text, quote, inserted text, occurrence
// and mode, an edit never crashes, and an applied edit leaves exactly the described change: the
// result is the text before the chosen match, the inserted text and the text after it (every
// match for "all"), found here by a plain byte-by-byte search; a failure names the reason the
// matches give. The edit made in place agrees with it.
//
// Input: mode and occurrence kind, n, the quote's offset and length within the text, the inserted
// text's length, then the bytes of the text followed by the inserted text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "agent/tools/edit/exact_text_edit.h"

namespace {

using quorvex::tools::edit::ApplyFailure;
using quorvex::tools::edit::EditMode;
using quorvex::tools::edit::Occurrence;

// Matches left to right without overlap, compared byte by byte.
std::vector<std::size_t> plain_matches(std::string_view text, std::string_view exact) {
  std::vector<std::size_t> out;
  if (exact.empty()) return out;
  std::size_t at = 0;
  while (at + exact.size() <= text.size()) {
    if (std::memcmp(text.data() + at, exact.data(), exact.size()) == 0) {
      out.push_back(at);
      at += exact.size();
    } else {
      ++at;
    }
  }
  return out;
}

// The text with the inserted text spliced in at each chosen match, built piece by piece.
std::string described_change(std::string_view text, const std::vector<std::size_t>& chosen,
                             std::size_t length, std::string_view insert, EditMode mode) {
  std::string out;
  std::size_t from = 0;
  for (const std::size_t start : chosen) {
    const std::size_t end = start + length;
    switch (mode) {
      case EditMode::Replace:
        out += text.substr(from, start - from);
        out += insert;
        from = end;
        break;
      case EditMode::Prepend:
        out += text.substr(from, start - from);
        out += insert;
        from = start;
        break;
      case EditMode::Append:
        out += text.substr(from, end - from);
        out += insert;
        from = end;
        break;
    }
  }
  out += text.substr(from);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const auto mode = static_cast<EditMode>(data[0] % 3);
  const std::uint64_t n = data[1] % 8;
  Occurrence occurrence;
  switch ((data[0] / 3) % 3) {
    case 0:
      occurrence = Occurrence::none();
      break;
    case 1:
      occurrence = Occurrence::all();
      break;
    default:
      occurrence = Occurrence::nth(n);
      break;
  }
  const std::string_view rest(reinterpret_cast<const char*>(data) + 5, size - 5);
  const std::size_t insert_length = std::min<std::size_t>(data[4] % 16, rest.size());
  const std::string_view text = rest.substr(0, rest.size() - insert_length);
  const std::string_view insert = rest.substr(rest.size() - insert_length);
  const std::size_t offset = text.empty() ? 0 : data[2] % text.size();
  const std::string_view exact =
      text.substr(offset, std::min<std::size_t>(data[3] % 12, text.size() - offset));

  const auto result =
      quorvex::tools::edit::apply_exact_text_edit(text, exact, insert, occurrence, mode, "f");
  // The edit made in place gives the same text, or the same failure with the text unchanged.
  std::string in_place(text);
  const auto failed = quorvex::tools::edit::apply_exact_text_edit_in_place(in_place, exact, insert,
                                                                               occurrence, mode, "f");
  if (const auto* applied = std::get_if<std::string>(&result)) {
    if (failed || in_place != *applied) std::abort();
  } else if (!failed || !(*failed == std::get<ApplyFailure>(result)) || in_place != text) {
    std::abort();
  }

  if (mode == EditMode::Replace && quorvex::tools::edit::is_blank_text(text) &&
      !quorvex::tools::edit::is_blank_text(insert)) {
    if (std::get<std::string>(result) != insert) std::abort();
    return 0;
  }
  const std::vector<std::size_t> matches = plain_matches(text, exact);
  std::vector<std::size_t> chosen;
  std::string_view reason;  // the failure code the matches call for
  if (exact.empty() || matches.empty()) {
    reason = "no_match";
  } else if (occurrence.kind == Occurrence::Kind::None) {
    if (matches.size() == 1)
      chosen = matches;
    else
      reason = "ambiguous_match";
  } else if (occurrence.kind == Occurrence::Kind::All) {
    chosen = matches;
  } else if (occurrence.n - 1 < matches.size()) {
    chosen.push_back(matches[occurrence.n - 1]);
  } else {
    reason = "ambiguous_match";
  }

  if (!reason.empty()) {
    const auto* failure = std::get_if<ApplyFailure>(&result);
    if (failure == nullptr || failure->code != reason || failure->path != "f") std::abort();
    return 0;
  }
  const auto* applied = std::get_if<std::string>(&result);
  if (applied == nullptr || *applied != described_change(text, chosen, exact.size(), insert, mode))
    std::abort();
  return 0;
}
