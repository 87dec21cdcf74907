#include "records/value_deserializer.h"

#include <optional>

namespace quorvex::records {
namespace {

// Walks the entries [begin, end) of a key/value sequence.
template <class Iterator, class KeyOf, class ValueOf>
class EntryMapAccess final : public MapAccess {
 public:
  EntryMapAccess(Iterator begin, Iterator end, KeyOf key_of, ValueOf value_of)
      : next_(begin), end_(end), key_of_(key_of), value_of_(value_of) {}

  ReadStatus next_key(std::string& key, bool& has_key) override {
    has_key = next_ != end_;
    if (has_key) {
      current_ = next_++;
      key = key_of_(current_);
    }
    return {};
  }
  ReadStatus value(Deserializer*& value) override {
    reader_.emplace(value_of_(current_));
    value = &*reader_;
    return {};
  }
  ReadStatus skip_value() override { return {}; }
  bool used_up() const { return next_ == end_; }

 private:
  Iterator next_;
  Iterator end_;
  Iterator current_{};
  KeyOf key_of_;
  ValueOf value_of_;
  std::optional<ValueDeserializer> reader_;
};

template <class Iterator, class KeyOf, class ValueOf>
EntryMapAccess<Iterator, KeyOf, ValueOf> entry_map_access(Iterator begin, Iterator end, KeyOf key_of,
                                                          ValueOf value_of) {
  return EntryMapAccess<Iterator, KeyOf, ValueOf>(begin, end, key_of, value_of);
}

template <class Iterator>
class ElementSeqAccess final : public SeqAccess {
 public:
  ElementSeqAccess(Iterator begin, Iterator end) : next_(begin), end_(end) {}

  ReadStatus next_element(Deserializer*& element, bool& has_element) override {
    has_element = next_ != end_;
    if (has_element) {
      reader_.emplace(*next_++);
      element = &*reader_;
      ++taken_;
    }
    return {};
  }
  std::size_t taken() const { return taken_; }
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - next_); }

 private:
  Iterator next_;
  Iterator end_;
  std::size_t taken_ = 0;
  std::optional<ValueDeserializer> reader_;
};

}  // namespace

std::string describe_scalar(const Scalar& found) {
  switch (found.kind) {
    case Scalar::Kind::kNull: return std::string(kFoundNull);
    case Scalar::Kind::kBoolean: return describe_boolean(found.boolean);
    case Scalar::Kind::kNumber: return describe_number(found.number);
    case Scalar::Kind::kString: return describe_string(found.text);
    case Scalar::Kind::kArray: return std::string(kFoundSequence);
    case Scalar::Kind::kObject: break;
  }
  return std::string(kFoundMap);
}

ReadStatus match_variant(std::string_view word, std::span<const std::string> words, std::size_t& index) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == word) {
      index = i;
      return {};
    }
  }
  return unknown_variant(word, words);
}

ReadStatus read_variant_identifier(Deserializer& from, std::span<const std::string> words, std::size_t& index) {
  Scalar found;
  RECORDS_TRY(from.scalar(found));
  if (found.kind != Scalar::Kind::kString) {
    return from.locate(invalid_type(describe_scalar(found), kExpectVariantIdentifier));
  }
  return from.locate(match_variant(found.text, words, index));
}

ReadStatus ValueDeserializer::scalar(Scalar& found) {
  switch (value_.type()) {
    case Json::value_t::boolean:
      found.kind = Scalar::Kind::kBoolean;
      found.boolean = value_.get<bool>();
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      found.kind = Scalar::Kind::kNumber;
      found.number = number_of(value_);
      break;
    case Json::value_t::string:
      found.kind = Scalar::Kind::kString;
      found.text = value_.get_ref<const std::string&>();
      break;
    case Json::value_t::array:
    case Json::value_t::binary:
      found.kind = Scalar::Kind::kArray;
      break;
    case Json::value_t::object:
      found.kind = Scalar::Kind::kObject;
      break;
    case Json::value_t::null:
    case Json::value_t::discarded:
      found.kind = Scalar::Kind::kNull;
      break;
  }
  return {};
}

ReadStatus ValueDeserializer::take_null(bool& was_null) {
  was_null = value_.is_null();
  return {};
}

ReadStatus ValueDeserializer::compound(Accept accept, std::string_view expecting, CompoundVisitor& visitor) {
  if (value_.is_array() && accept != Accept::kMap) {
    ElementSeqAccess seq(value_.cbegin(), value_.cend());
    RECORDS_TRY(visitor.visit_seq(seq));
    if (seq.remaining() > 0) return invalid_length(value_.size(), kExpectFewerElements);
    return {};
  }
  if (value_.is_object() && accept != Accept::kSeq) {
    auto map = entry_map_access(
        value_.cbegin(), value_.cend(), [](const Json::const_iterator& it) { return it.key(); },
        [](const Json::const_iterator& it) -> const Json& { return it.value(); });
    RECORDS_TRY(visitor.visit_map(map));
    if (!map.used_up()) return invalid_length(value_.size(), "fewer elements in map");
    return {};
  }
  return invalid_type(describe_json(value_), expecting);
}

ReadStatus ValueDeserializer::unit_variant(std::span<const std::string> words, std::size_t& index) {
  if (value_.is_string()) return match_variant(value_.get_ref<const std::string&>(), words, index);
  if (!value_.is_object()) return invalid_type(describe_json(value_), kExpectStringOrMap);
  if (value_.size() != 1) return invalid_value(kFoundMap, kExpectSingleKeyMap);
  const auto entry = value_.cbegin();
  RECORDS_TRY(match_variant(entry.key(), words, index));
  if (!entry.value().is_null()) return invalid_type(describe_json(entry.value()), kExpectUnit);
  return {};
}

ReadStatus ValueDeserializer::any(Json& value) {
  value = value_;
  return {};
}

ReadStatus visit_buffered_map(const BufferedEntries& entries, CompoundVisitor& visitor) {
  using Iterator = BufferedEntries::const_iterator;
  auto map = entry_map_access(
      entries.cbegin(), entries.cend(), [](const Iterator& it) { return it->first; },
      [](const Iterator& it) -> const Json& { return it->second; });
  RECORDS_TRY(visitor.visit_map(map));
  if (!map.used_up()) return invalid_length(entries.size(), "fewer elements in map");
  return {};
}

ReadStatus visit_buffered_seq(const BufferedElements& elements, CompoundVisitor& visitor) {
  ElementSeqAccess seq(elements.cbegin(), elements.cend());
  RECORDS_TRY(visitor.visit_seq(seq));
  if (seq.remaining() > 0) {
    const std::size_t taken = seq.taken();
    return invalid_length(taken + seq.remaining(),
                          std::to_string(taken) + (taken == 1 ? " element" : " elements") + " in sequence");
  }
  return {};
}

}  // namespace quorvex::records
