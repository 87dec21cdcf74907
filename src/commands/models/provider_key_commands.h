#pragma once
// The window's provider keys (the OpenRouter key and the custom endpoints' keys), kept in the
// application's private key store (llm/provider_key_store.h) instead of the page's storage:
//
//   vantor_provider_keys_read {}              -> {"<name>": "<value>", ...}
//   vantor_provider_key_store {name, value}   -> null; an empty value removes the name
//   vantor_openrouter_key_check {key}         -> the key's details from OpenRouter, before it is kept
//
// No value is logged or put into a failure text.

#include <string>

#include "commands/core/command_request.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

struct ProviderKeyStoreArgs {
  std::string name;
  std::string value;
};
constexpr auto describe_args(ArgsTag<ProviderKeyStoreArgs>) {
  using R = ProviderKeyStoreArgs;
  return arg_fields(arg_field("name", &R::name), arg_field("value", &R::value));
}

runtime::Task<void> provider_keys_read(shell::InvokeCall call);
runtime::Task<void> provider_key_store(shell::InvokeCall call, ProviderKeyStoreArgs args);
runtime::Task<void> openrouter_key_check(shell::InvokeCall call, std::string key);

}  // namespace quorvex::commands
