#pragma once
// Which language toolchain the host offers for a project: the binary found on the search path, its version
// and location, what the project declares about the version, whether the found one lies inside that
// declaration, and how the project can be verified. Three languages are known: "node", "rust" and "python".
// Detection reads a few project files and runs the found binary once with "--version" (with a time limit)
// through the probes' runner, which the app jails as the chat's commands are; the binary is found only in
// folders the agent cannot write, and again at every call. A probe's answer is kept only where the probes
// carry a keep (terminal/toolchain_probe_keep.h), while the program it ran stands as it stood. It blocks
// while the probe runs: call it off the window's thread and off runtime workers.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process_jail.h"
#include "support/json.h"
#include "system/program_launch.h"

namespace quorvex::terminal {

// One binary of a toolchain. JSON keys: default, inDeclaredRange, name, nearest, path, version.
struct ToolchainBinary {
  std::string name;     // node, rustc, python or python3
  std::string version;  // as the binary reports it, normalised ("20.11.0" for "v20.11.0")
  std::string path;     // the binary's full path, "\" as "/"
  bool is_default = false;
  bool in_declared_range = true;  // false only when the version is known to lie outside the declaration
  bool nearest = false;
  bool operator==(const ToolchainBinary&) const = default;
};

// One detected language. JSON keys: binaries, declared, declaredSource, language, verify.
struct ToolchainRecord {
  std::string language;         // node, rust or python
  std::string declared;         // the version or range the project declares; empty when none
  std::string declared_source;  // package.json, rust-toolchain.toml, Cargo.toml, setup.cfg or pyproject.toml
  std::string verify;           // node: a type-check command; python: "/tests/runtests.py" or "/runtests.py"
  std::vector<ToolchainBinary> binaries;
  bool operator==(const ToolchainRecord&) const = default;
};

Json toolchain_record_to_json(const ToolchainRecord& record);
// Texts trimmed; none for a value that is no object or has no non-blank "language"; binaries without a
// non-blank "name" are dropped; flags are true only for JSON true.
std::optional<ToolchainRecord> toolchain_record_from_json(const Json& value);

using MajorMinor = std::pair<std::uint32_t, std::uint32_t>;

// "20.11.0" -> (20, 11); "3" -> (3, 0); each part an optional "+" and decimal digits fitting 32 bits.
std::optional<MajorMinor> parse_major_minor(std::string_view text);

// pnpm, bun, yarn or npm, by the first lock file the project folder holds.
std::string detect_package_manager(const std::filesystem::path& project_folder);

// How long a "--version" probe may run before its process group is killed.
inline constexpr std::chrono::milliseconds kToolchainProbeTimeLimit{10'000};

// What a probe's run depends on besides the program and the search path: the files its jail lets it see
// and the jail it runs in.
struct ProbeRunSettings {
  platform::FileConfinement files;
  platform::JailSupport jail;
  bool operator==(const ProbeRunSettings&) const = default;
};

class ToolchainProbeKeep;

// How the version probes run: the binary is looked up on `search_path` (folders joined by ":"; entries that
// are not absolute, and those at or beneath a folder of `agent_writable`, are skipped, as is a binary whose
// real path lies there) and run by `run` with "--version"; without a runner nothing is probed. With a keep,
// an answer is kept for the program found, with `settings` as what `run` runs it in, and given again while
// the program stands as it stood.
struct ToolchainProbes {
  std::string search_path;
  std::vector<std::filesystem::path> agent_writable;
  system::CapturedRunner run;
  std::chrono::milliseconds time_limit = kToolchainProbeTimeLimit;
  std::shared_ptr<ToolchainProbeKeep> keep;
  ProbeRunSettings settings;
};

struct ToolchainProbe {
  std::string name;
  std::string version;  // normalised version text
  std::string path;
  std::optional<MajorMinor> parsed;
  bool operator==(const ToolchainProbe&) const = default;
};

// Looks the binary up as the probes say, runs the first executable found with "--version" and reads its
// first output line. None when it is not found, cannot be started, runs out of time, prints no version
// line, or there is no runner.
std::optional<ToolchainProbe> probe_toolchain_binary(std::string_view name, const ToolchainProbes& probes);

// The language's toolchain for the project; none for another language or when its binary is not found.
std::optional<ToolchainRecord> detect_project_toolchain(const std::filesystem::path& project_folder,
                                                        const ToolchainProbes& probes, std::string_view language);

}  // namespace quorvex::terminal
