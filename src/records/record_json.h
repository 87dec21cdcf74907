#pragma once
// Reading and writing described records (description.h) and the other value types of codec.h.
//
//   read_from_value<T>(json)   the value form: a parsed JSON value; errors carry no position.
//   read_from_text<T>(text)    the text form: keys in text order (a repeated field fails), only
//                              white space after the value, errors end " at line L column C".
//   write_json_text(record)    compact or pretty text, members in field order.
//   to_json_value(record)      an in-memory JSON value; its objects hold their keys in byte order.
//
// Each returns the whole result or one error text, never a partly read record.

#include <string>
#include <string_view>

#include "records/codec.h"
#include "records/text_deserializer.h"
#include "records/value_deserializer.h"
#include "support/json_writer.h"
#include "support/result.h"

namespace quorvex::records {

template <class T>
Result<T> read_from_value(const Json& value) {
  T out{};
  ValueDeserializer from(value);
  if (ReadStatus status = Codec<T>::read(from, out); !status.ok()) return Err(status.text());
  return out;
}

template <class T>
Result<T> read_from_text(std::string_view text) {
  T out{};
  TextDeserializer from(text);
  ReadStatus status = Codec<T>::read(from, out);
  if (status.ok()) status = from.end();
  if (!status.ok()) return Err(status.text());
  return out;
}

template <class T>
Result<std::string> write_json_text(const T& value, TextForm form = TextForm::kCompact) {
  JsonWriter writer(form);
  Codec<T>::write(writer, value);
  return std::move(writer).finish();
}

template <class T>
Json to_json_value(const T& value) {
  return Codec<T>::to_value(value);
}

}  // namespace quorvex::records
