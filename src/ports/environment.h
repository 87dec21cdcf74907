#pragma once
// Environment variables as a plain record: the start-up reads the process
// environment into one (app/), and the rules that depend on variables (the
// folder rules of data_dirs.h, the settings of app_settings.h) read this
// record, never the process environment.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex::ports {

struct EnvironmentVariables {
  std::map<std::string, std::string, std::less<>> values;  // name -> value, as the process had them

  // The variable's value when it is set and valid UTF-8; an empty value counts as set.
  std::optional<std::string> get(std::string_view name) const;
};

}  // namespace quorvex::ports
