#pragma once
// Readers for fields of stored JSON that was always taken as it came: a value of another kind than the
// field's reads as the field's default instead of failing the record. Each looks at the value's kind
// before it reads, so a container it does not want is skipped, never copied.
//
//   .field("metadata", &R::metadata, Presence::kDefaulted, read_record_when_object<Marks>)
//   .field("rawEvents", &R::events, Presence::kDefaulted, read_records_of_list<Event>)
//   .field("done", &R::done, Presence::kDefaulted, read_true_flag)
//   .field("paths", &R::paths, Presence::kDefaulted, read_texts_of_list)
//   .field("seats", &R::has_seats, Presence::kDefaulted, read_is_non_empty_list)
//   .field("executedCount", &R::count, Presence::kDefaulted, read_count_or_zero)
//   read_loose_record<R>(value)   // the record, or the empty one for a value that is no object
//
// A record read with them never fails as long as all of its own fields are read loosely too.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/codec.h"
#include "records/deserializer.h"
#include "records/record_json.h"
#include "support/json.h"

namespace quorvex::records {

// True only for the flag true.
inline ReadStatus read_true_flag(Deserializer& from, bool& out) {
  Scalar found;
  RECORDS_TRY(from.scalar(found));
  out = found.kind == Scalar::Kind::kBoolean && found.boolean;
  if (found.kind == Scalar::Kind::kArray || found.kind == Scalar::Kind::kObject) return from.skip();
  return {};
}

// The flag when the value is one, else none.
inline ReadStatus read_flag_when_flag(Deserializer& from, std::optional<bool>& out) {
  Scalar found;
  RECORDS_TRY(from.scalar(found));
  out.reset();
  if (found.kind == Scalar::Kind::kBoolean) out = found.boolean;
  if (found.kind == Scalar::Kind::kArray || found.kind == Scalar::Kind::kObject) return from.skip();
  return {};
}

// The text when the value is one, else none.
inline ReadStatus read_text_when_text(Deserializer& from, std::optional<std::string>& out) {
  Scalar found;
  RECORDS_TRY(from.scalar(found));
  out.reset();
  if (found.kind == Scalar::Kind::kString) out = std::move(found.text);
  if (found.kind == Scalar::Kind::kArray || found.kind == Scalar::Kind::kObject) return from.skip();
  return {};
}

// The text when the value is one, else the empty text: a present value of any kind gives a value, so a
// defaulted field of this reader tells a present key from an absent one.
inline ReadStatus read_text_or_empty_when_present(Deserializer& from, std::optional<std::string>& out) {
  RECORDS_TRY(read_text_when_text(from, out));
  if (!out) out.emplace();
  return {};
}

// Whether the value is a text (of any content).
inline ReadStatus read_is_text(Deserializer& from, bool& out) {
  Scalar found;
  RECORDS_TRY(from.scalar(found));
  out = found.kind == Scalar::Kind::kString;
  if (found.kind == Scalar::Kind::kArray || found.kind == Scalar::Kind::kObject) return from.skip();
  return {};
}

// The texts of a list, in order: other elements are skipped, and a value that is no list gives none.
inline ReadStatus read_texts_of_list(Deserializer& from, std::vector<std::string>& out) {
  Json value;
  RECORDS_TRY(from.any(value));
  out.clear();
  if (!value.is_array()) return {};
  for (Json& item : value) {
    if (item.is_string()) out.push_back(std::move(item.get_ref<std::string&>()));
  }
  return {};
}

// The value as it is, null included: a defaulted field of this reader is none only when its key is absent.
inline ReadStatus read_value_when_present(Deserializer& from, std::optional<Json>& out) {
  Json value;
  RECORDS_TRY(from.any(value));
  out = std::move(value);
  return {};
}

// The record `T` when the value is an object, else the record's default.
template <class T>
ReadStatus read_record_when_object(Deserializer& from, T& out) {
  Scalar found;
  RECORDS_TRY(from.scalar(found));
  if (found.kind == Scalar::Kind::kObject) return Codec<T>::read(from, out);
  out = T{};
  if (found.kind == Scalar::Kind::kArray) return from.skip();
  return {};
}

// The same, none for a value that is not an object.
template <class T>
ReadStatus read_record_or_none(Deserializer& from, std::optional<T>& out) {
  Scalar found;
  RECORDS_TRY(from.scalar(found));
  out.reset();
  if (found.kind == Scalar::Kind::kObject) {
    T record{};
    RECORDS_TRY(Codec<T>::read(from, record));
    out = std::move(record);
    return {};
  }
  if (found.kind == Scalar::Kind::kArray) return from.skip();
  return {};
}

// The record `T` when the value is an object, the empty record for a present value of another kind: a
// defaulted field of this reader is none only when its key is absent.
template <class T>
ReadStatus read_record_or_empty_when_present(Deserializer& from, std::optional<T>& out) {
  T record{};
  RECORDS_TRY(read_record_when_object(from, record));
  out = std::move(record);
  return {};
}

namespace detail {

template <class T>
class ObjectElementsVisitor final : public CompoundVisitor {
 public:
  explicit ObjectElementsVisitor(std::vector<T>& out) : out_(out) {}
  ReadStatus visit_map(MapAccess&) override { return {}; }
  ReadStatus visit_seq(SeqAccess& seq) override {
    for (;;) {
      Deserializer* element = nullptr;
      bool has_element = false;
      RECORDS_TRY(seq.next_element(element, has_element));
      if (!has_element) return {};
      Scalar found;
      RECORDS_TRY(element->scalar(found));
      if (found.kind == Scalar::Kind::kObject) {
        T record{};
        RECORDS_TRY(Codec<T>::read(*element, record));
        out_.push_back(std::move(record));
      } else if (found.kind == Scalar::Kind::kArray) {
        RECORDS_TRY(element->skip());
      }
    }
  }

 private:
  std::vector<T>& out_;
};

// Notes whether a list has an element, skipping each.
class AnyElementVisitor final : public CompoundVisitor {
 public:
  explicit AnyElementVisitor(bool& out) : out_(out) {}
  ReadStatus visit_map(MapAccess&) override { return {}; }
  ReadStatus visit_seq(SeqAccess& seq) override {
    for (;;) {
      Deserializer* element = nullptr;
      bool has_element = false;
      RECORDS_TRY(seq.next_element(element, has_element));
      if (!has_element) return {};
      out_ = true;
      RECORDS_TRY(element->skip());
    }
  }

 private:
  bool& out_;
};

}  // namespace detail

// A whole number that is not negative, else 0.
inline ReadStatus read_count_or_zero(Deserializer& from, std::uint64_t& out) {
  Json value;
  RECORDS_TRY(from.any(value));
  out = 0;
  if (value.is_number_unsigned()) {
    out = value.get<std::uint64_t>();
  } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    out = static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return {};
}

// Whether the value is a list with an element; the elements are skipped, never copied.
inline ReadStatus read_is_non_empty_list(Deserializer& from, bool& out) {
  out = false;
  Scalar found;
  RECORDS_TRY(from.scalar(found));
  if (found.kind == Scalar::Kind::kObject) return from.skip();
  if (found.kind != Scalar::Kind::kArray) return {};
  detail::AnyElementVisitor visitor(out);
  return from.compound(Deserializer::Accept::kSeq, "a sequence", visitor);
}

// The object elements of a list, each read as the record `T`, in order; other elements are skipped, and
// a value that is not a list gives none.
template <class T>
ReadStatus read_records_of_list(Deserializer& from, std::vector<T>& out) {
  out.clear();
  Scalar found;
  RECORDS_TRY(from.scalar(found));
  if (found.kind == Scalar::Kind::kObject) return from.skip();
  if (found.kind != Scalar::Kind::kArray) return {};
  detail::ObjectElementsVisitor<T> visitor(out);
  return from.compound(Deserializer::Accept::kSeq, "a sequence", visitor);
}

// The same, none only when the key is absent (a present value that is no list gives the empty list).
template <class T>
ReadStatus read_records_of_list_when_present(Deserializer& from, std::optional<std::vector<T>>& out) {
  std::vector<T> records;
  RECORDS_TRY(read_records_of_list(from, records));
  out = std::move(records);
  return {};
}

// A record of loose fields read from any value: one that is no object (or, never with fields read
// loosely, fails to read) gives the empty record.
template <class T>
T read_loose_record(const Json& value) {
  if (!value.is_object()) return T{};
  Result<T> read = read_from_value<T>(value);
  return read.ok() ? std::move(read).value() : T{};
}

}  // namespace quorvex::records
