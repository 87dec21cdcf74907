#include "layout_audit/json_value_cursor.h"

#include <cmath>

namespace quorvex::layout_audit {

Result<JsonKind> JsonValueCursor::peek() const {
  switch (current_->type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: return JsonKind::kNull;
    case Json::value_t::boolean: return JsonKind::kBool;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return JsonKind::kNumber;
    case Json::value_t::string: return JsonKind::kString;
    case Json::value_t::array:
    case Json::value_t::binary: return JsonKind::kArray;
    case Json::value_t::object: return JsonKind::kObject;
  }
  return JsonKind::kNull;
}

Status JsonValueCursor::take_string(std::string& out) {
  out = current_->get_ref<const std::string&>();
  return {};
}

Result<JsonNumber> JsonValueCursor::take_number() {
  JsonNumber number;
  if (current_->is_number_unsigned()) {
    const auto value = current_->get<std::uint64_t>();
    number.value = static_cast<double>(value);
    number.integral = true;
    number.integer_fits = value <= static_cast<std::uint64_t>(INT64_MAX);
    number.integer = static_cast<std::int64_t>(value);
  } else if (current_->is_number_integer()) {
    number.integer = current_->get<std::int64_t>();
    number.value = static_cast<double>(number.integer);
    number.integral = true;
    number.integer_fits = true;
  } else {
    number.value = current_->get<double>();
  }
  return number;
}

bool JsonValueCursor::take_bool() { return current_->get<bool>(); }

Status JsonValueCursor::enter() {
  open_.push_back(Open{current_, current_->cbegin(), 0});
  return {};
}

Result<bool> JsonValueCursor::next_member(std::string_view& key) {
  Open& open = open_.back();
  if (open.next == open.container->cend()) {
    current_ = open.container;
    open_.pop_back();
    return false;
  }
  key = open.next.key();
  current_ = &open.next.value();
  ++open.next;
  return true;
}

Result<bool> JsonValueCursor::next_element() {
  Open& open = open_.back();
  if (open.next == open.container->cend()) {
    current_ = open.container;
    open_.pop_back();
    return false;
  }
  current_ = &*open.next;
  ++open.next;
  ++open.index;
  return true;
}

Err JsonValueCursor::invalid_type(std::string_view expected) {
  std::string found;
  switch (current_->type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: found = "null"; break;
    case Json::value_t::boolean: found = current_->get<bool>() ? "boolean true" : "boolean false"; break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: found = "integer " + current_->dump(); break;
    case Json::value_t::number_float: found = "number " + current_->dump(); break;
    case Json::value_t::string: found = "string \"" + current_->get_ref<const std::string&>() + "\""; break;
    case Json::value_t::array:
    case Json::value_t::binary: found = "an array"; break;
    case Json::value_t::object: found = "an object"; break;
  }
  return Err("invalid type: " + found + ", expected " + std::string(expected));
}

Err JsonValueCursor::surplus_element(std::string_view record, std::size_t fields) {
  const std::size_t size = open_.back().container->size();
  return Err("invalid length " + std::to_string(size) + ", expected the " + std::string(record) + " record of " +
             std::to_string(fields) + " fields");
}

}  // namespace quorvex::layout_audit
