#include "agent/file_view/giant_base64.h"

#include "support/text.h"

namespace quorvex::tools::wire {
namespace {

constexpr std::string_view kDataUriPrefix = ";base64,";
constexpr std::string_view kSurplusMarkers =
    "replacement_text has more [giant base64] markers than the matched span.";

bool is_base64_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '/' || c == '=' || c == '_';
}

// The text one pass writes, with the offset in its input of each byte and, last, the input's length.
struct PassOutput {
  std::string text;
  ViewOffsets offsets;

  void copy(std::string_view input, std::size_t start, std::size_t length) {
    text.append(input.substr(start, length));
    offsets.append_copied(start, length);
  }
  void put(std::string_view inserted, std::size_t offset) {
    text.append(inserted);
    offsets.append_inserted(offset, inserted.size());
  }
};

// A line of a pass input: [start, start + length), without its "\n" and a "\r" before it.
struct LineSpan {
  std::size_t start = 0;
  std::size_t length = 0;
};

// Calls visit(line) for each line of the text in order until it returns false; a final "\n" opens no empty
// last line, and an empty text is one empty line.
template <class Visit>
void walk_view_lines(std::string_view text, Visit visit) {
  if (text.empty()) {
    visit(LineSpan{0, 0});
    return;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool closed = end != std::string_view::npos;
    if (!closed) end = text.size();
    std::size_t length = end - start;
    if (closed && length > 0 && text[end - 1] == '\r') --length;
    if (!visit(LineSpan{start, length})) return;
    start = end + 1;
  }
}

std::size_t utf8_length_at(std::string_view text, std::size_t pos) {
  char32_t code_point = 0;
  const std::size_t length = decode_utf8_at(text, pos, code_point);
  return length == 0 ? 1 : length;
}

PassOutput elide_data_uri_runs(std::string_view source,
                               std::vector<std::pair<std::size_t, std::size_t>>& spans) {
  PassOutput out;
  out.text.reserve(source.size());
  // Every ";" is visited (it is never part of a longer UTF-8 character), and the text between is copied
  // whole.
  std::size_t n = 0;
  while (n < source.size()) {
    const std::size_t semicolon = source.find(';', n);
    if (semicolon == std::string_view::npos) {
      out.copy(source, n, source.size() - n);
      break;
    }
    out.copy(source, n, semicolon - n);
    n = semicolon;
    if (source.size() - n >= kDataUriPrefix.size() && ascii_lower(source.substr(n, 8)) == kDataUriPrefix) {
      out.copy(source, n, kDataUriPrefix.size());
      const std::size_t run_start = n + kDataUriPrefix.size();
      std::size_t run_end = run_start;
      while (run_end < source.size() && is_base64_byte(source[run_end])) ++run_end;
      if (run_end - run_start < kGiantBase64MinChars) {
        out.copy(source, run_start, run_end - run_start);
      } else {
        out.put(kGiantBase64Marker, run_start);
        spans.emplace_back(run_start, run_end);
      }
      n = run_end;
      continue;
    }
    out.copy(source, n, 1);
    ++n;
  }
  out.offsets.finish(source.size());
  return out;
}

bool is_giant_base64_line(std::string_view line) {
  const std::string_view body = trim_white_space(line);
  if (body.size() < kGiantBase64MinChars || body.size() % 4 != 0) return false;
  for (char c : body) {
    if (!is_base64_byte(c)) return false;
  }
  return true;
}

// Writes the lines of `input`, each through `write_line`, joined by "\n" (with a final "\n" when the input
// ended with one); a written line break points at the end of the line before it.
template <class WriteLine>
PassOutput rewrite_lines(std::string_view input, WriteLine write_line) {
  PassOutput out;
  out.text.reserve(input.size());
  bool first = true;
  std::size_t previous_end = 0;  // where the line written last ends in the input
  walk_view_lines(input, [&](const LineSpan& line) {
    if (!first) out.put("\n", previous_end);
    write_line(out, line);
    first = false;
    previous_end = line.start + line.length;
    return true;
  });
  if (!input.empty() && input.back() == '\n') out.put("\n", previous_end);
  out.offsets.finish(input.size());
  return out;
}

// A pass that would write its input unchanged is skipped; these tell whether one would change anything.
bool has_data_uri_prefix(std::string_view text) {
  for (std::size_t at = text.find(';'); at != std::string_view::npos; at = text.find(';', at + 1)) {
    if (text.size() - at >= kDataUriPrefix.size() && ascii_lower(text.substr(at, 8)) == kDataUriPrefix)
      return true;
  }
  return false;
}

bool has_crlf(std::string_view text) { return text.find("\r\n") != std::string_view::npos; }

template <class LineTest>
bool any_line(std::string_view text, LineTest test) {
  bool found = false;
  walk_view_lines(text, [&](const LineSpan& line) {
    found = test(text.substr(line.start, line.length));
    return !found;
  });
  return found;
}

bool is_long_line(std::string_view line) {
  if (line.size() <= kViewLineMaxChars) return false;
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < line.size(); pos += utf8_length_at(line, pos)) {
    if (++chars > kViewLineMaxChars) return true;
  }
  return false;
}

// The view built so far: its text and, unless every pass so far was skipped, the source offset of each byte.
struct ViewSoFar {
  std::string_view text;               // the source itself until a pass writes a text
  std::string written;                 // the text of the last pass
  std::optional<ViewOffsets> offsets;  // none while the view is the source itself

  std::size_t source_offset(std::size_t i) const { return offsets ? (*offsets)[i] : i; }
  void take(PassOutput pass) {
    offsets = offsets ? ViewOffsets::compose(*offsets, pass.offsets) : std::move(pass.offsets);
    written = std::move(pass.text);
    text = written;
  }
};

}  // namespace

ElidedView elide_giant_base64(std::string_view source) {
  ElidedView view;
  ViewSoFar so_far{source, {}, std::nullopt};

  if (has_data_uri_prefix(source)) so_far.take(elide_data_uri_runs(source, view.spans));

  if (has_crlf(so_far.text) || any_line(so_far.text, is_giant_base64_line)) {
    const std::string_view input = so_far.text;
    std::vector<std::pair<std::size_t, std::size_t>> line_spans;
    PassOutput second = rewrite_lines(input, [&](PassOutput& out, const LineSpan& line) {
      if (!is_giant_base64_line(input.substr(line.start, line.length))) {
        out.copy(input, line.start, line.length);
        return;
      }
      out.put(kGiantBase64Marker, line.start);
      line_spans.emplace_back(so_far.source_offset(line.start),
                              so_far.source_offset(line.start + line.length));
    });
    view.spans.insert(view.spans.end(), line_spans.begin(), line_spans.end());
    so_far.take(std::move(second));
  }

  if (has_crlf(so_far.text) || any_line(so_far.text, is_long_line)) {
    const std::string_view input = so_far.text;
    so_far.take(rewrite_lines(input, [&](PassOutput& out, const LineSpan& line) {
      std::size_t kept = 0;
      std::size_t chars = 0;
      while (kept < line.length && chars < kViewLineMaxChars) {
        kept += utf8_length_at(input, line.start + kept);
        ++chars;
      }
      out.copy(input, line.start, std::min(kept, line.length));
    }));
  }

  if (so_far.offsets) {
    view.text = std::move(so_far.written);
    view.offsets = std::move(*so_far.offsets);
  } else {
    view.text = std::string(source);
    view.offsets = ViewOffsets::identity(source.size());
  }
  return view;
}

std::optional<Result<std::vector<GiantBase64Replacement>>> locate_giant_base64_spans(
    std::string_view file_text, std::string_view exact_text, std::string_view replacement_text) {
  if (exact_text.find(kGiantBase64Marker) == std::string_view::npos) return std::nullopt;
  const ElidedView view = elide_giant_base64(file_text);
  std::vector<GiantBase64Replacement> replacements;
  std::size_t search_from = 0;
  while (search_from <= view.text.size()) {
    const std::size_t p = view.text.find(exact_text, search_from);
    if (p == std::string::npos) break;
    search_from = p + exact_text.size();
    const std::size_t end_index = p + exact_text.size();
    const std::size_t start = p < view.offsets.size() ? view.offsets[p] : 0;
    std::size_t end = end_index < view.offsets.size() ? view.offsets[end_index] : file_text.size();
    if (end < start) end = start;
    if (end > file_text.size()) continue;

    std::vector<std::string_view> payloads;
    for (const auto& [span_start, span_end] : view.spans) {
      if (span_start >= start && span_end <= end && span_end <= file_text.size()) {
        payloads.push_back(file_text.substr(span_start, span_end - span_start));
      }
    }
    std::string filled;
    std::size_t used = 0;
    std::size_t scan = 0;
    while (true) {
      const std::size_t marker = replacement_text.find(kGiantBase64Marker, scan);
      if (marker == std::string_view::npos) break;
      if (used == payloads.size())
        return Result<std::vector<GiantBase64Replacement>>(Err(std::string(kSurplusMarkers)));
      filled.append(replacement_text.substr(scan, marker - scan));
      filled.append(payloads[used++]);
      scan = marker + kGiantBase64Marker.size();
    }
    filled.append(replacement_text.substr(scan));
    replacements.push_back({start, end, std::move(filled)});
  }
  return Result<std::vector<GiantBase64Replacement>>(std::move(replacements));
}

}  // namespace quorvex::tools::wire
