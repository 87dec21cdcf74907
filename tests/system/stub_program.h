#pragma once
// Stand-in programs for the launch tests: a shell script that records the
// folder it started in and its arguments (one "[arg]" per line) in a file,
// written whole by a rename so a reader never sees half of it.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "testing/file_text.h"

namespace quorvex::system {

inline std::filesystem::path write_recording_stub(const std::filesystem::path& bin, const std::string& name,
                                                  const std::filesystem::path& record) {
  std::filesystem::create_directories(bin);
  const std::filesystem::path script = bin / name;
  std::ofstream(script)
      << "#!/bin/sh\n{ printf '%s\\n' \"$PWD\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '"
      << record.string() << ".tmp' && mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
  ::chmod(script.c_str(), 0755);
  return script;
}

// The record's text once it exists; none after a generous bound.
inline std::optional<std::string> await_record(const std::filesystem::path& record) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    if (std::filesystem::exists(record)) return testing::read_text(record);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

}  // namespace quorvex::system
