#pragma once
// The same reading interface as JsonTextCursor over an already parsed JSON value: object members
// come in ascending byte order of their keys (the order a parsed object keeps), and messages carry
// no position.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "layout_audit/json_kind.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::layout_audit {

class JsonValueCursor {
 public:
  explicit JsonValueCursor(const Json& value) : current_(&value) {}

  Result<JsonKind> peek() const;
  Status take_string(std::string& out);
  Result<JsonNumber> take_number();
  bool take_bool();
  void take_null() {}

  // How many elements the array peek() saw holds.
  std::size_t element_count() const { return current_->size(); }
  Status enter();
  Result<bool> next_member(std::string_view& key);
  Result<bool> next_element();
  Status skip() { return {}; }
  Status finish() { return {}; }

  // The current number as JSON writes it, for messages.
  std::string number_text(const JsonNumber&) const { return current_->dump(); }
  Err error(std::string message) const { return Err(std::move(message)); }
  Err invalid_type(std::string_view expected);
  Err surplus_element(std::string_view record, std::size_t fields);
  static constexpr bool kPositioned = false;

 private:
  struct Open {
    const Json* container;
    Json::const_iterator next;
    std::size_t index;
  };
  const Json* current_;
  std::vector<Open> open_;
};

}  // namespace quorvex::layout_audit
