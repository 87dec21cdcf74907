#include "support/json_dump_object.h"

#include <cassert>

#include "support/json_dump.h"
#include "support/text.h"

namespace quorvex {

JsonDumpObject::JsonDumpObject(std::string& out) : out_(out), well_formed_(&own_well_formed_) { out_ += '{'; }

JsonDumpObject::JsonDumpObject(std::string& out, bool* well_formed) : out_(out), well_formed_(well_formed) {
  out_ += '{';
}

void JsonDumpObject::key(std::string_view key) {
#ifndef NDEBUG
  assert(first_ || last_key_ < key);  // the members in the order a Json object keeps them
  last_key_ = std::string(key);
#endif
  if (!first_) out_ += ',';
  first_ = false;
  if (!append_json_string(out_, key)) *well_formed_ = false;
  out_ += ':';
}

void JsonDumpObject::text(std::string_view key, std::string_view value) {
  this->key(key);
  if (!append_json_string(out_, value)) *well_formed_ = false;
}

void JsonDumpObject::value(std::string_view key, const Json& value) {
  this->key(key);
  if (!json_texts_are_utf8(value)) *well_formed_ = false;
  append_json_dump(out_, value);
}

JsonDumpObject JsonDumpObject::object(std::string_view key) {
  this->key(key);
  return JsonDumpObject(out_, well_formed_);
}

JsonDumpArray JsonDumpObject::array(std::string_view key) {
  this->key(key);
  return JsonDumpArray(out_, well_formed_);
}

void JsonDumpObject::close() { out_ += '}'; }

JsonDumpArray::JsonDumpArray(std::string& out, bool* well_formed) : out_(out), well_formed_(well_formed) {
  out_ += '[';
}

void JsonDumpArray::separate() {
  if (!first_) out_ += ',';
  first_ = false;
}

void JsonDumpArray::value(const Json& value) {
  separate();
  if (!json_texts_are_utf8(value)) *well_formed_ = false;
  append_json_dump(out_, value);
}

JsonDumpObject JsonDumpArray::object() {
  separate();
  return JsonDumpObject(out_, well_formed_);
}

void JsonDumpArray::close() { out_ += ']'; }

bool json_texts_are_utf8(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return is_valid_utf8(value.get_ref<const std::string&>());
    case Json::value_t::array:
      for (const Json& element : value) {
        if (!json_texts_are_utf8(element)) return false;
      }
      return true;
    case Json::value_t::object:
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
        if (!is_valid_utf8(key) || !json_texts_are_utf8(member)) return false;
      }
      return true;
    case Json::value_t::binary:
      return false;
    default:
      return true;
  }
}

}  // namespace quorvex
