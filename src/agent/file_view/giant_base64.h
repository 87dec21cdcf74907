#pragma once
// The view of a file body that the model is shown: every giant base64 run (a data-URI payload or a whole
// line of base64) replaced by the marker "[giant base64]", every line cut at 2000 characters and "\r\n" line
// ends turned into "\n". The view keeps, for each of its bytes, the offset of the file byte it came from, so
// that an exact text the model quotes from the view (markers included) can be mapped back onto the file and
// the elided payloads put back into its replacement. The offsets are kept as runs (a stretch of copied bytes,
// or the bytes of one inserted marker or line break), so their size grows with the number of elisions and
// line-end changes, not with the file.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/file_view/view_offsets.h"
#include "support/result.h"

namespace quorvex::tools::wire {

inline constexpr std::string_view kGiantBase64Marker = "[giant base64]";
inline constexpr std::size_t kGiantBase64MinChars = 256;
inline constexpr std::size_t kViewLineMaxChars = 2000;

struct ElidedView {
  std::string text;
  // Marker bytes point at the start of the run or line they replace; a line break the view writes points at
  // the end of the earlier line in the source.
  ViewOffsets offsets;
  // Source ranges [start, end) replaced by a marker: the data-URI runs in text order, then the whole lines.
  std::vector<std::pair<std::size_t, std::size_t>> spans;
};

ElidedView elide_giant_base64(std::string_view text);

// One place of the file to rewrite: bytes [start, end) become `text`.
struct GiantBase64Replacement {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;
  bool operator==(const GiantBase64Replacement&) const = default;
};

// None when the exact text holds no marker (it is then matched against the file as usual). Otherwise the
// replacements of each occurrence of the exact text in the view, left to right without overlap, with the
// markers of the replacement text filled with the payloads the occurrence covers; an error when the
// replacement holds more markers than there are payloads.
std::optional<Result<std::vector<GiantBase64Replacement>>> locate_giant_base64_spans(
    std::string_view file_text, std::string_view exact_text, std::string_view replacement_text);

}  // namespace quorvex::tools::wire
