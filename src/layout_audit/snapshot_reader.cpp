#include "layout_audit/snapshot_reader.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <limits>

#include "layout_audit/json_text_cursor.h"
#include "layout_audit/json_value_cursor.h"

namespace quorvex::layout_audit {
namespace {

// ---- Field values ------------------------------------------------------------------------------

template <class Cursor>
Status read_value(Cursor& in, double& out) {
  Result<JsonKind> kind = in.peek();
  if (!kind) return Err(kind);
  if (*kind != JsonKind::kNumber) return in.invalid_type("a number");
  Result<JsonNumber> number = in.take_number();
  if (!number) return Err(number);
  out = number->value;
  return {};
}

template <class Cursor>
Status read_value(Cursor& in, std::string& out) {
  Result<JsonKind> kind = in.peek();
  if (!kind) return Err(kind);
  if (*kind != JsonKind::kString) return in.invalid_type("a string");
  return in.take_string(out);
}

template <class Cursor>
Status read_value(Cursor& in, bool& out) {
  Result<JsonKind> kind = in.peek();
  if (!kind) return Err(kind);
  if (*kind != JsonKind::kBool) return in.invalid_type("a boolean");
  out = in.take_bool();
  return {};
}

template <class Cursor>
Status read_value(Cursor& in, std::optional<bool>& out) {
  Result<JsonKind> kind = in.peek();
  if (!kind) return Err(kind);
  if (*kind == JsonKind::kNull) {
    in.take_null();
    out.reset();
    return {};
  }
  if (*kind != JsonKind::kBool) return in.invalid_type("a boolean or null");
  out = in.take_bool();
  return {};
}

template <class Cursor, class Int>
Status read_integer(Cursor& in, Int& out, std::string_view expected) {
  Result<JsonKind> kind = in.peek();
  if (!kind) return Err(kind);
  if (*kind != JsonKind::kNumber) return in.invalid_type(expected);
  // Only a number written without fraction or exponent names an integer.
  Result<JsonNumber> number = in.take_number();
  if (!number) return Err(number);
  if (!number->integral) {
    return in.error("invalid type: number " + in.number_text(*number) + ", expected " + std::string(expected));
  }
  if (!number->integer_fits || number->integer < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
      number->integer > static_cast<std::int64_t>(std::numeric_limits<Int>::max())) {
    return in.error("invalid value: integer " + in.number_text(*number) + ", expected " + std::string(expected));
  }
  out = static_cast<Int>(number->integer);
  return {};
}

template <class Cursor>
Status read_value(Cursor& in, std::int32_t& out) {
  return read_integer(in, out, "a 32-bit signed integer");
}

template <class Cursor>
Status read_value(Cursor& in, std::uint32_t& out) {
  return read_integer(in, out, "a 32-bit unsigned integer");
}

template <class Cursor, class Record>
Status read_record(Cursor& in, Record& out);

template <class Cursor>
Status read_value(Cursor& in, Viewport& out) { return read_record(in, out); }
template <class Cursor>
Status read_value(Cursor& in, LayoutNode& out) { return read_record(in, out); }
template <class Cursor>
Status read_value(Cursor& in, Scroller& out) { return read_record(in, out); }
template <class Cursor>
Status read_value(Cursor& in, SiblingInner& out) { return read_record(in, out); }
template <class Cursor>
Status read_value(Cursor& in, SiblingGroup& out) { return read_record(in, out); }

template <class Cursor, class Element>
Status read_value(Cursor& in, std::vector<Element>& out) {
  Result<JsonKind> kind = in.peek();
  if (!kind) return Err(kind);
  if (*kind != JsonKind::kArray) return in.invalid_type("a list");
  out.clear();
  out.reserve(in.element_count());
  if (Status entered = in.enter(); !entered) return entered;
  while (true) {
    Result<bool> more = in.next_element();
    if (!more) return Err(more);
    if (!*more) return {};
    Element element{};
    if (Status read = read_value(in, element); !read) return read;
    out.push_back(std::move(element));
  }
}

// ---- Records -----------------------------------------------------------------------------------

struct Field {
  std::string_view key;
  bool required;
};

template <class Record>
struct Shape;

template <>
struct Shape<Viewport> {
  static constexpr std::string_view kName = "Viewport";
  static constexpr std::array<Field, 14> kFields{{{"width", true},
                                                  {"height", true},
                                                  {"url", false},
                                                  {"title", false},
                                                  {"colorScheme", false},
                                                  {"bg", false},
                                                  {"rootBg", false},
                                                  {"fg", false},
                                                  {"scrollW", false},
                                                  {"clientW", false},
                                                  {"scrollH", false},
                                                  {"clientH", false},
                                                  {"reducedMotionPref", false},
                                                  {"reducedMotionRule", false}}};
  template <class Cursor>
  static Status field(Cursor& in, Viewport& v, std::size_t i) {
    switch (i) {
      case 0: return read_value(in, v.width);
      case 1: return read_value(in, v.height);
      case 2: return read_value(in, v.url);
      case 3: return read_value(in, v.title);
      case 4: return read_value(in, v.colorScheme);
      case 5: return read_value(in, v.bg);
      case 6: return read_value(in, v.rootBg);
      case 7: return read_value(in, v.fg);
      case 8: return read_value(in, v.scrollW);
      case 9: return read_value(in, v.clientW);
      case 10: return read_value(in, v.scrollH);
      case 11: return read_value(in, v.clientH);
      case 12: return read_value(in, v.reducedMotionPref);
      default: return read_value(in, v.reducedMotionRule);
    }
  }
};

template <>
struct Shape<LayoutNode> {
  static constexpr std::string_view kName = "LayoutNode";
  static constexpr std::array<Field, 29> kFields{{{"tag", false},       {"role", false},     {"axRole", false},
                                                  {"text", false},      {"x", true},         {"y", true},
                                                  {"w", true},          {"h", true},         {"ox", false},
                                                  {"oy", false},        {"pad", false},      {"bw", false},
                                                  {"radius", false},    {"bg", false},       {"color", false},
                                                  {"paintedBg", false}, {"font", false},     {"family", false},
                                                  {"weight", false},    {"tracking", false}, {"transform", false},
                                                  {"clip", false},      {"backdrop", false}, {"shadow", false},
                                                  {"outlineW", false},  {"z", false},        {"position", false},
                                                  {"filter", false},    {"focusRing", false}}};
  template <class Cursor>
  static Status field(Cursor& in, LayoutNode& n, std::size_t i) {
    switch (i) {
      case 0: return read_value(in, n.tag);
      case 1: return read_value(in, n.role);
      case 2: return read_value(in, n.axRole);
      case 3: return read_value(in, n.text);
      case 4: return read_value(in, n.x);
      case 5: return read_value(in, n.y);
      case 6: return read_value(in, n.w);
      case 7: return read_value(in, n.h);
      case 8: return read_value(in, n.ox);
      case 9: return read_value(in, n.oy);
      case 10: return read_value(in, n.pad);
      case 11: return read_value(in, n.bw);
      case 12: return read_value(in, n.radius);
      case 13: return read_value(in, n.bg);
      case 14: return read_value(in, n.color);
      case 15: return read_value(in, n.paintedBg);
      case 16: return read_value(in, n.font);
      case 17: return read_value(in, n.family);
      case 18: return read_value(in, n.weight);
      case 19: return read_value(in, n.tracking);
      case 20: return read_value(in, n.transform);
      case 21: return read_value(in, n.clip);
      case 22: return read_value(in, n.backdrop);
      case 23: return read_value(in, n.shadow);
      case 24: return read_value(in, n.outlineW);
      case 25: return read_value(in, n.z);
      case 26: return read_value(in, n.position);
      case 27: return read_value(in, n.filter);
      default: return read_value(in, n.focusRing);
    }
  }
};

template <>
struct Shape<Scroller> {
  static constexpr std::string_view kName = "Scroller";
  static constexpr std::array<Field, 15> kFields{{{"tag", false},
                                                  {"role", false},
                                                  {"className", false},
                                                  {"x", true},
                                                  {"y", true},
                                                  {"w", true},
                                                  {"h", true},
                                                  {"ox", false},
                                                  {"oy", false},
                                                  {"sbw", false},
                                                  {"sbc", false},
                                                  {"clientH", false},
                                                  {"scrollH", false},
                                                  {"clientW", false},
                                                  {"scrollW", false}}};
  template <class Cursor>
  static Status field(Cursor& in, Scroller& s, std::size_t i) {
    switch (i) {
      case 0: return read_value(in, s.tag);
      case 1: return read_value(in, s.role);
      case 2: return read_value(in, s.className);
      case 3: return read_value(in, s.x);
      case 4: return read_value(in, s.y);
      case 5: return read_value(in, s.w);
      case 6: return read_value(in, s.h);
      case 7: return read_value(in, s.ox);
      case 8: return read_value(in, s.oy);
      case 9: return read_value(in, s.sbw);
      case 10: return read_value(in, s.sbc);
      case 11: return read_value(in, s.clientH);
      case 12: return read_value(in, s.scrollH);
      case 13: return read_value(in, s.clientW);
      default: return read_value(in, s.scrollW);
    }
  }
};

template <>
struct Shape<SiblingInner> {
  static constexpr std::string_view kName = "SiblingInner";
  static constexpr std::array<Field, 11> kFields{{{"x", true},
                                                  {"y", true},
                                                  {"w", true},
                                                  {"h", true},
                                                  {"headings", false},
                                                  {"imgs", false},
                                                  {"buttons", false},
                                                  {"textLen", false},
                                                  {"bw", false},
                                                  {"radius", false},
                                                  {"shadow", false}}};
  template <class Cursor>
  static Status field(Cursor& in, SiblingInner& s, std::size_t i) {
    switch (i) {
      case 0: return read_value(in, s.x);
      case 1: return read_value(in, s.y);
      case 2: return read_value(in, s.w);
      case 3: return read_value(in, s.h);
      case 4: return read_value(in, s.headings);
      case 5: return read_value(in, s.imgs);
      case 6: return read_value(in, s.buttons);
      case 7: return read_value(in, s.textLen);
      case 8: return read_value(in, s.bw);
      case 9: return read_value(in, s.radius);
      default: return read_value(in, s.shadow);
    }
  }
};

template <>
struct Shape<SiblingGroup> {
  static constexpr std::string_view kName = "SiblingGroup";
  static constexpr std::array<Field, 5> kFields{
      {{"parent", false}, {"count", true}, {"meanW", false}, {"y", true}, {"inner", false}}};
  template <class Cursor>
  static Status field(Cursor& in, SiblingGroup& g, std::size_t i) {
    switch (i) {
      case 0: return read_value(in, g.parent);
      case 1: return read_value(in, g.count);
      case 2: return read_value(in, g.meanW);
      case 3: return read_value(in, g.y);
      default: return read_value(in, g.inner);
    }
  }
};

template <>
struct Shape<LayoutSnapshot> {
  static constexpr std::string_view kName = "LayoutSnapshot";
  static constexpr std::array<Field, 5> kFields{
      {{"viewport", true}, {"nodes", false}, {"scrollers", false}, {"siblingGroups", false}, {"animNames", false}}};
  template <class Cursor>
  static Status field(Cursor& in, LayoutSnapshot& s, std::size_t i) {
    switch (i) {
      case 0: return read_value(in, s.viewport);
      case 1: return read_value(in, s.nodes);
      case 2: return read_value(in, s.scrollers);
      case 3: return read_value(in, s.siblingGroups);
      default: return read_value(in, s.animNames);
    }
  }
};

// The record's keys in byte order with their field numbers, for a binary search.
template <class Record>
constexpr auto sorted_fields() {
  constexpr auto& fields = Shape<Record>::kFields;
  std::array<std::pair<std::string_view, std::size_t>, fields.size()> sorted{};
  for (std::size_t i = 0; i < fields.size(); ++i) sorted[i] = {fields[i].key, i};
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    for (std::size_t j = i; j > 0 && sorted[j].first < sorted[j - 1].first; --j) std::swap(sorted[j], sorted[j - 1]);
  }
  return sorted;
}

// The field number of the key; the field count when the key is outside the record. `hint` is
// where the search starts in the sorted keys: a parsed object hands its members in byte order, so
// each key is found at or just after the place of the one before.
template <class Record>
std::size_t field_index(std::string_view key, std::size_t& hint) {
  static constexpr auto kSorted = sorted_fields<Record>();
  const auto begin = kSorted.begin();
  std::size_t at = hint;
  while (at < kSorted.size() && kSorted[at].first < key) ++at;
  if (at < kSorted.size() && kSorted[at].first == key) {
    hint = at + 1;
    return kSorted[at].second;
  }
  // Not at or after the hint: the members came out of byte order (JSON text), or the key is none
  // of the record's.
  const auto end = begin + static_cast<std::ptrdiff_t>(hint);
  const auto found =
      std::lower_bound(begin, end, key, [](const auto& entry, std::string_view k) { return entry.first < k; });
  return found != end && found->first == key ? found->second : kSorted.size();
}

template <class Cursor, class Record>
Status read_record(Cursor& in, Record& out) {
  using S = Shape<Record>;
  constexpr std::size_t kCount = S::kFields.size();
  Result<JsonKind> kind = in.peek();
  if (!kind) return Err(kind);
  if (*kind != JsonKind::kObject && *kind != JsonKind::kArray) {
    return in.invalid_type("the " + std::string(S::kName) + " record");
  }
  out = Record{};
  if (Status entered = in.enter(); !entered) return entered;
  if (*kind == JsonKind::kObject) {
    std::bitset<kCount> seen;
    std::string_view key;
    std::size_t hint = 0;
    while (true) {
      Result<bool> more = in.next_member(key);
      if (!more) return Err(more);
      if (!*more) break;
      const std::size_t index = field_index<Record>(key, hint);
      if (index == kCount) {
        if (Status skipped = in.skip(); !skipped) return skipped;
        continue;
      }
      if (seen[index]) return in.error("duplicate field `" + std::string(key) + "`");
      seen[index] = true;
      if (Status read = S::field(in, out, index); !read) return read;
    }
    for (std::size_t i = 0; i < kCount; ++i) {
      if (S::kFields[i].required && !seen[i]) return in.error("missing field `" + std::string(S::kFields[i].key) + "`");
    }
    return {};
  }
  std::size_t count = 0;
  while (true) {
    Result<bool> more = in.next_element();
    if (!more) return Err(more);
    if (!*more) break;
    if (count == kCount) return in.surplus_element(S::kName, kCount);
    if (Status read = S::field(in, out, count); !read) return read;
    ++count;
  }
  for (std::size_t i = count; i < kCount; ++i) {
    if (S::kFields[i].required) {
      return in.error("invalid length " + std::to_string(count) + ", expected the " + std::string(S::kName) +
                      " record of " + std::to_string(kCount) + " fields");
    }
  }
  return {};
}

// The value the JSON pointer names, or null when it does not resolve.
const Json* at_pointer(const Json& value, const char* pointer) {
  try {
    const Json::json_pointer path(pointer);
    if (!value.contains(path)) return nullptr;
    return &value.at(path);
  } catch (const Json::exception&) {
    return nullptr;
  }
}

}  // namespace

Result<LayoutSnapshot> read_layout_snapshot_text(std::string_view text) {
  JsonTextCursor in(text);
  LayoutSnapshot snapshot;
  if (Status read = read_record(in, snapshot); !read) return Err(read);
  if (Status finished = in.finish(); !finished) return Err(finished);
  return snapshot;
}

Result<LayoutSnapshot> read_layout_snapshot_value(const Json& value) {
  JsonValueCursor in(value);
  LayoutSnapshot snapshot;
  if (Status read = read_record(in, snapshot); !read) return Err(read);
  return snapshot;
}

Result<LayoutSnapshot> parse_layout_snapshot(const Json& value) {
  const Json* candidate = at_pointer(value, "/result/result/value");
  if (!candidate) candidate = at_pointer(value, "/result/value");
  if (!candidate && value.is_object()) candidate = find_member(value, "value");
  if (!candidate) candidate = &value;
  if (candidate->is_object()) {
    Result<LayoutSnapshot> read = read_layout_snapshot_value(*candidate);
    if (!read) return Err("layout snapshot object: " + read.error());
    return read;
  }
  if (candidate->is_string()) {
    Result<LayoutSnapshot> read = read_layout_snapshot_text(candidate->get_ref<const std::string&>());
    if (!read) return Err("layout snapshot JSON: " + read.error());
    return read;
  }
  return Err("layout snapshot: evaluate returned neither object nor JSON string");
}

}  // namespace quorvex::layout_audit
