#include "support/json_value_check.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "support/json_grammar.h"

namespace quorvex {
namespace {

// Whether a number reads as the library reads it, as an integer or else a finite double (an integer past
// 64 bits is read as a double, which a long enough one overflows).
bool finite_number(std::string_view token, bool integer) {
  const bool negative = token.front() == '-';
  if (integer && token.size() - (negative ? 1 : 0) <= 18) return true;
  // As the library does: the text with the locale's decimal point, read by strtod.
  std::string copy(token);
  const char point = *std::localeconv()->decimal_point;
  for (char& c : copy) {
    if (c == '.') c = point;
  }
  if (integer) {
    char* end = nullptr;
    errno = 0;
    if (negative) {
      (void)std::strtoll(copy.c_str(), &end, 10);
    } else {
      (void)std::strtoull(copy.c_str(), &end, 10);
    }
    if (errno == 0) return true;
  }
  char* end = nullptr;
  return std::isfinite(std::strtod(copy.c_str(), &end));
}

// Builds nothing: the grammar's walk is then the whole check.
struct CheckSink {
  struct Nothing {};
  using Slot = Nothing;
  using Text = Nothing;

  Nothing object(Nothing) { return {}; }
  Nothing member(Nothing, Nothing) { return {}; }
  Nothing array(Nothing) { return {}; }
  Nothing element(Nothing) { return {}; }
  Nothing text(Nothing) { return {}; }
  Nothing key() { return {}; }
  void append(Nothing, const char*, std::size_t) {}
  void push(Nothing, char) {}
  void code_point(Nothing, char32_t) {}
  template <typename Literal>
  void literal(Nothing, Literal) {}
  bool number(Nothing, std::string_view token, bool integer) { return finite_number(token, integer); }
};

}  // namespace

bool is_one_json_value(std::string_view text, std::size_t max_depth) {
  CheckSink sink;
  return JsonGrammar<CheckSink>(text, max_depth, sink).whole({});
}

}  // namespace quorvex
