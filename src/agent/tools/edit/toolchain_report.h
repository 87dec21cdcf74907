#pragma once
// The host toolchain report of a file-mutation result: after a mutation, the toolchains of the languages its
// changed files belong to, detected in the project folder those files lie in, written under
// "architectureToolchains". It runs a probe per language (blocking, each with a time limit, in the chat's
// jail): call it from the blocking pool.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "terminal/toolchain_detection.h"

namespace quorvex::lanes {
class ChatLaneHost;
}  // namespace quorvex::lanes

namespace quorvex::tools {

// `changed_paths` are the paths of the mutation's completed changes, in order (each trimmed; blank ones are
// passed over). The project folder is the bound folder of the first changed path that resolves under a
// writable folder of the chat; without a thread id, or without such a path, none is detected. The records
// come in ascending language order. The probes run as `probes` says (the app's: found outside every folder
// the agent may write, in the chat's jail).
std::vector<terminal::ToolchainRecord> find_toolchains_on_path(lanes::ChatLaneHost& host,
                                                               const std::optional<std::string>& thread_id,
                                                               const std::vector<std::string>& changed_paths,
                                                               const terminal::ToolchainProbes& probes);

// One binary of a toolchain as a result carries it, read loosely: texts trimmed (empty when missing or of
// another JSON type), flags true only when the flag true.
struct StoredToolchainBinary {
  std::string name;
  std::string version;
  std::string path;
  bool is_default = false;         // "default"
  bool in_declared_range = false;  // "inDeclaredRange"
  bool nearest = false;
};
const records::RecordDescription<StoredToolchainBinary>& describe(records::Tag<StoredToolchainBinary>);

// One toolchain as a result carries it under "architectureToolchains", read the same way; the binaries are
// the objects of its "binaries" list.
struct StoredToolchain {
  std::string language;
  std::string declared;
  std::string declared_source;  // "declaredSource"
  std::string verify;
  std::vector<StoredToolchainBinary> binaries;
};
const records::RecordDescription<StoredToolchain>& describe(records::Tag<StoredToolchain>);

// The toolchains as a result carries them, read back (terminal::toolchain_record_to_json): each text
// trimmed.
std::vector<StoredToolchain> stored_toolchains(const std::vector<terminal::ToolchainRecord>& records);

// The records of stored toolchains, in order: those with a language, each with its binaries that have a
// name.
std::vector<terminal::ToolchainRecord> toolchain_records(const std::vector<StoredToolchain>& stored);

}  // namespace quorvex::tools
