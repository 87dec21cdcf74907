#include "app/time_scale_setting.h"

#include <cmath>
#include <cstdlib>

namespace quorvex::app {

double time_scale_setting(const std::optional<std::string>& setting) {
  if (!setting) return 1.0;
  char* end = nullptr;
  const double value = std::strtod(setting->c_str(), &end);
  if (end == setting->c_str() || *end != '\0' || !std::isfinite(value) || value <= 0.0) return 1.0;
  return value;
}

}  // namespace quorvex::app
