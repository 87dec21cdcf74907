#pragma once
// Salvage of JSON text whose transport was cut off (a model's streamed tool-call arguments): one JSON
// object read out of free or cut-off text, with a flag that tells whether a string value left open by the cut had to be closed to get it.
// Nothing here fails: text that cannot be used gives nothing, and every position out of range gives nothing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json.h"

namespace quorvex::records {

// A salvaged object (never empty) and whether the member the salvage stopped at, at any depth, is a string
// value that the salvage closed.
struct SalvagedObject {
  Json object;
  bool string_closed = false;
};

// One complete JSON value starting at `start` (read by the strict reader) and the offset just past it.
std::optional<std::pair<Json, std::size_t>> parse_json_value_at(std::string_view text, std::size_t start);

// The decoded string whose opening quote is at `start`, complete or cut off at the end of the text.
std::optional<std::string> salvage_json_string(std::string_view text, std::size_t start);

// The elements of the array whose opening bracket is just before `start`, as far as they can be read.
struct SalvagedElements {
  std::vector<Json> elements;
  bool string_closed = false;
};
SalvagedElements salvage_json_array_elements(std::string_view text, std::size_t start);

// The members of the object the text begins with (after white space), as far as they can be read.
std::optional<SalvagedObject> salvage_json_object(std::string_view text);

// The first complete non-empty object found in the text (string_closed false); otherwise the object salvaged
// from the start of the trimmed text.
std::optional<SalvagedObject> extract_json_objects(std::string_view text);

// Whether the text ends inside a JSON value: a string, an object or an array opened and not closed (text
// cut off mid-value). Brackets inside strings do not count; a stray closing one does not go below none open.
bool ends_inside_json_value(std::string_view text);

// What a salvage of a growing text keeps for its next read: for each container or string it stopped
// inside (outermost first), where its loop resumes and what it took before. A step is kept only
// when every byte it looked at lies below `stable_end`, which no growth of the text moves or trims
// away, so the step goes the same way in any longer text.
struct SalvageLevel {
  enum class Kind { kObject, kArray, kString };
  Kind kind = Kind::kObject;
  std::size_t start = 0;  // the opening brace, bracket or quote
  std::size_t resume = 0;
  Json members = Json::object();  // of an object
  std::vector<Json> elements;     // of an array
  std::string decoded;            // of a string
};
struct SalvageResume {
  std::vector<SalvageLevel> levels;
  std::size_t stable_end = 0;
};

// extract_json_objects of a text that grows between reads (a tool call's arguments as they stream
// in), each read going on from where the last one stopped instead of reading the whole text again:
// the braces' scans for the first whole object move over the new bytes only, and the salvage of
// the leading object resumes inside the member it stopped at.
class GrowingJsonObjectSalvage {
 public:
  // extract_json_objects(text), for a text that begins with the text of the previous read (a
  // shorter text, or one trimmed differently at its start, is read afresh).
  std::optional<SalvagedObject> extract(std::string_view text);

 private:
  struct OpenBrace {
    std::size_t pos = 0;  // in the trimmed text
    std::size_t depth = 0;
  };
  // The braces whose objects are still open, read in one phase of the text: outside a string, in
  // one, or just after a backslash in one (a brace inside a string starts a scan of its own).
  struct BraceScan {
    enum class Phase { kOutside, kInString, kEscaped };
    Phase phase = Phase::kOutside;
    std::vector<OpenBrace> open;
  };

  void scan_braces(std::string_view text);

  std::size_t begin_ = 0;    // where the trimmed text begins
  std::size_t scanned_ = 0;  // bytes from there the scans have read
  std::vector<BraceScan> scans_;
  std::optional<std::pair<std::size_t, Json>> first_whole_;  // the first whole non-empty object and its brace
  SalvageResume resume_;
};

}  // namespace quorvex::records
