#pragma once
// A text a test keeps byte for byte in a fixture file of the source tree: when the text differs (or the
// fixture is missing), the test fails and the text is written beside the build for a person to compare
// and, when the change is meant, to copy over the fixture.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "testing/file_text.h"

namespace quorvex::testing {

// `fixture` is relative to the source tree, `beside_build` to the build folder; `what` names the text
// in the failure ("the seals", "the chat's bytes").
inline void expect_text_kept(const std::filesystem::path& fixture, const std::filesystem::path& beside_build,
                             const std::string& actual, std::string_view what) {
  const auto kept = std::filesystem::path(QUORVEX_SOURCE_DIR) / fixture;
  if (std::filesystem::exists(kept) && read_text(kept) == actual) return;
  const auto written = std::filesystem::path(QUORVEX_BUILD_DIR) / beside_build;
  write_text(written, actual);
  ADD_FAILURE() << fixture.filename().string() << ": " << what << " differ from " << kept << "; written to "
                << written;
}

}  // namespace quorvex::testing
