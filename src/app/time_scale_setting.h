#pragma once
// A test setting that shortens a feature's waits (QUORVEX_GATEWAY_TIME_SCALE,
// QUORVEX_AUDIO_TIME_SCALE), read as the factor it names.

#include <optional>
#include <string>

namespace quorvex::app {

// The setting as a factor: a finite number above 0, else 1 (also when unset).
double time_scale_setting(const std::optional<std::string>& setting);

}  // namespace quorvex::app
