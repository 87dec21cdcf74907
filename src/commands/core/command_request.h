#pragma once
// The typed request of a command: the record its JSON argument object is read into before the
// command runs.
//
// A command with one argument names it with Arg<key, T>; its handler receives the T:
//
//   using ChatLaneBindRequest = Arg<"request", records::BindChatRequest>;
//
// A command with several arguments has a plain struct, its argument keys described beside it in
// reading order. A std::optional member is an optional argument (absent or null gives none); any
// other member is required:
//
//   struct SearchSnippetsRequest {
//     std::string query;
//     std::optional<std::uint32_t> limit;
//   };
//   constexpr auto describe_args(ArgsTag<SearchSnippetsRequest>) {
//     using R = SearchSnippetsRequest;
//     return arg_fields(arg_field("query", &R::query), arg_field("limit", &R::limit));
//   }
//
// A command without arguments takes NoArgs. read_request reads the arguments in order; the first
// that cannot be read gives the call's error text (commands/core/args.h), so every command answers the
// same texts for a missing or wrongly typed argument.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/core/args.h"
#include "records/description.h"
#include "records/json_schema.h"
#include "shell/invoke_call.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::commands {

// Names the request type whose argument description `describe_args` returns.
template <class R>
struct ArgsTag {};

// An argument key as a template argument: Arg<"request", T>.
template <std::size_t N>
struct ArgKey {
  constexpr ArgKey(const char (&text)[N]) { std::copy_n(text, N, chars); }  // NOLINT: implicit by design
  constexpr std::string_view view() const { return {chars, N - 1}; }
  char chars[N];
};

// The one argument `Key` of a command, read as a T (std::optional<T>: optional).
template <ArgKey Key, class T>
struct Arg {
  using Value = T;
  static constexpr std::string_view key = Key.view();
};

// The request of a command that reads no argument.
struct NoArgs {};

// One argument of a request struct: its key and the member it fills.
template <class R, class V>
struct ArgField {
  std::string_view key;
  V R::*member;
};

template <class R, class V>
constexpr ArgField<R, V> arg_field(std::string_view key, V R::*member) {
  return {key, member};
}

template <class... Fields>
constexpr std::tuple<Fields...> arg_fields(Fields... fields) {
  return {fields...};
}

// What a command reads, for listing: the key, the type read, whether it may be left out, and the schema of
// the value it takes (records/json_schema.h; the page's generated types are written from it).
struct ArgInfo {
  std::string key;
  std::string type;  // the record's name, or "string", "bool", "u32", "any", "list of string"
  bool optional = false;
  Json (*schema)() = nullptr;
};

namespace detail {

template <class V>
struct OptionalValue {
  using type = V;
  static constexpr bool optional = false;
};
template <class V>
struct OptionalValue<std::optional<V>> {
  using type = V;
  static constexpr bool optional = true;
};

template <class T>
struct IsArg : std::false_type {};
template <ArgKey Key, class T>
struct IsArg<Arg<Key, T>> : std::true_type {};

// Reads one argument into `out`; an error text when it cannot be read.
template <class V>
Status read_one(const shell::InvokeCall& call, std::string_view key, V& out) {
  using Read = OptionalValue<V>;
  if constexpr (Read::optional) {
    auto value = read_optional_arg<typename Read::type>(call, key);
    if (!value.ok()) return Err(value.error());
    out = std::move(value).value();
  } else {
    auto value = read_arg<V>(call, key);
    if (!value.ok()) return Err(value.error());
    out = std::move(value).value();
  }
  return {};
}

template <class V>
std::string type_name() {
  if constexpr (std::is_same_v<V, std::string>) {
    return "string";
  } else if constexpr (std::is_same_v<V, bool>) {
    return "bool";
  } else if constexpr (std::is_same_v<V, std::uint32_t>) {
    return "u32";
  } else if constexpr (std::is_same_v<V, Json>) {
    return "any";
  } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
    return "list of string";
  } else {
    return describe(records::Tag<V>{}).name();
  }
}

template <class V>
ArgInfo info_of(std::string_view key) {
  using Read = OptionalValue<V>;
  return ArgInfo{std::string(key), type_name<typename Read::type>(), Read::optional,
                 &records::ValueSchema<typename Read::type>::schema};
}

}  // namespace detail

// What the handler of a command with request R receives: the value of a single Arg, else R.
template <class R>
struct HandlerInput {
  using type = R;
};
template <ArgKey Key, class T>
struct HandlerInput<Arg<Key, T>> {
  using type = T;
};
template <class R>
using HandlerInputOf = typename HandlerInput<R>::type;

// Reads the request of the call's command from its JSON arguments, in the described order.
template <class R>
Result<HandlerInputOf<R>> read_request(const shell::InvokeCall& call) {
  if constexpr (std::is_same_v<R, NoArgs>) {
    return NoArgs{};
  } else if constexpr (detail::IsArg<R>::value) {
    typename R::Value value{};
    if (Status read = detail::read_one(call, R::key, value); !read.ok()) return Err(read.error());
    return value;
  } else {
    R request{};
    Status status;
    std::apply(
        [&](const auto&... field) {
          ((status.ok() ? (status = detail::read_one(call, field.key, request.*(field.member)), 0) : 0), ...);
        },
        describe_args(ArgsTag<R>{}));
    if (!status.ok()) return Err(status.error());
    return request;
  }
}

// The arguments the request R reads, in order.
template <class R>
std::vector<ArgInfo> request_arg_infos() {
  if constexpr (std::is_same_v<R, NoArgs>) {
    return {};
  } else if constexpr (detail::IsArg<R>::value) {
    return {detail::info_of<typename R::Value>(R::key)};
  } else {
    std::vector<ArgInfo> infos;
    std::apply(
        [&](const auto&... field) {
          (infos.push_back(
               detail::info_of<std::remove_cvref_t<decltype(std::declval<R&>().*(field.member))>>(field.key)),
           ...);
        },
        describe_args(ArgsTag<R>{}));
    return infos;
  }
}

}  // namespace quorvex::commands
