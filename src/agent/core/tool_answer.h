#pragma once
// What a tool answered, kept typed beside its tool result: the records the tool wrote its members from
// and the views of them its readers ask for (a view is a record of the floor its reader sits on, so a
// reader below the tool reads the tool's answer without knowing the tool). The readers after the tool's
// arm (its receipt lines, the failure checks, the texts the model reads) take the record they ask for
// when the tool left one; a result read in from JSON has none and is read from its members.
//
//   result.answer = make_tool_answer(record, view_of(record));
//   if (const Facts* facts = result.answer_as<Facts>()) ...

#include <memory>
#include <tuple>
#include <typeinfo>
#include <utility>

namespace quorvex::tools {

class ToolAnswer {
 public:
  virtual ~ToolAnswer() = default;

  // The record of type `Record` the answer holds, or null.
  template <class Record>
  const Record* as() const {
    return static_cast<const Record*>(find(typeid(Record)));
  }

 protected:
  virtual const void* find(const std::type_info& type) const = 0;
};

// An answer holding one record of each of `Records` (each type once).
template <class... Records>
class ToolAnswerOf final : public ToolAnswer {
 public:
  explicit ToolAnswerOf(Records... records) : records_(std::move(records)...) {}

 protected:
  const void* find(const std::type_info& type) const override {
    const void* found = nullptr;
    std::apply([&](const Records&... held) { ((found = found ? found : (typeid(Records) == type ? &held : nullptr)), ...); },
               records_);
    return found;
  }

 private:
  std::tuple<Records...> records_;
};

template <class... Records>
std::shared_ptr<const ToolAnswer> make_tool_answer(Records... records) {
  return std::make_shared<const ToolAnswerOf<Records...>>(std::move(records)...);
}

}  // namespace quorvex::tools
