#pragma once
// Quick syntax checks of the files an agent edit changed: Python files are byte-compiled, JavaScript
// files parsed by Node.js, JSON files parsed here. The records travel with the edit's tool result under
// "architectureFileChecks" and come back as the ARCHITECTURE CHECK section the model reads beside its
// edit. A failed check never undoes the edit; it only reports.

#include <chrono>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brain/file_check_entry.h"
#include "paths/path_jail.h"
#include "records/description.h"
#include "support/result.h"
#include "system/program_launch.h"

namespace quorvex::lanes {
class ChatLaneHost;
}  // namespace quorvex::lanes

namespace quorvex::tools {

using FileCheckRecord = brain::FileCheckEntry;

// Runs a checker's argument vector (the checker's path first) to its end, or to the time limit, which ends
// its whole process group; the system's text when it cannot be started.
using CheckRunner = system::CapturedRunner;

// The checker programs (names looked up on `search_path` with its relative and empty entries skipped, and
// those in a folder of `agent_writable`, or paths), how long one check may run, and what runs them: the app
// runs them in the chat's jail, never in the file's folder, with none of its own environment. Without a
// runner only the checks made in process (JSON) are made.
struct FileCheckPrograms {
  std::string python = "python3";
  std::string node = "node";
  std::string search_path;
  std::vector<std::filesystem::path> agent_writable;
  std::chrono::milliseconds time_limit{30'000};
  CheckRunner run;
};

// The result key the records are stored under.
inline constexpr std::string_view kArchitectureFileChecksKey = "architectureFileChecks";

// Checks each changed file once (the paths trimmed, first occurrence), resolved against the chat's bound
// folders; paths that do not resolve, are not regular files, or have no check are passed over. The records
// come in the order of the paths; the result carries them under "architectureFileChecks". Blocks until every
// checker has ended: run it on the blocking pool.
std::vector<FileCheckRecord> run_file_checks(lanes::ChatLaneHost& host, const std::optional<std::string>& chat_id,
                                             const std::vector<std::string>& changed_paths,
                                             const FileCheckPrograms& programs = {});

// Runs `program` (found as FileCheckPrograms says) with `fixed_args` and the resolved file last, through
// the programs' runner, with empty input: exit 0 passes; another exit fails with the clipped standard
// error (else standard output); a program that is not found or cannot start fails with "<program> not
// available (<system text>)".
FileCheckRecord run_check_command(std::string_view path, std::string_view kind, std::string_view label,
                                  const std::string& program, const std::vector<std::string>& fixed_args,
                                  const std::filesystem::path& file, const FileCheckPrograms& programs);

// Python's arguments for the syntax check of the file that follows them: isolated (no variable of
// Python's, no user site, neither the working folder nor the file's own on the module path), the file's
// text compiled in memory (nothing written beside it), a failure told as the byte compiler tells it.
std::vector<std::string> python_check_arguments();

// The check of one file in process: its bytes parsed as JSON (an unreadable file counts as empty).
FileCheckRecord run_json_check(std::string_view path, const paths::ConfinedPath& file);

// CR LF made LF and trimmed; over 1200 bytes, "…" and the last 1199 bytes (cut forward to a character
// boundary), trimmed.
std::string clip_check_output(std::string_view raw);

// One file check as a result carries it under "architectureFileChecks", read loosely: each text trimmed,
// empty when missing or of another JSON type.
struct StoredFileCheck {
  std::string path;
  std::string kind;
  std::string label;
  std::string status;  // "passed" or "failed"
  std::string detail;
};
const records::RecordDescription<StoredFileCheck>& describe(records::Tag<StoredFileCheck>);

// The checks as a result carries them, read back: each text trimmed, the status "passed" or "failed" and
// the detail of a passed check empty (brain::file_check_entry_json).
std::vector<StoredFileCheck> stored_file_checks(const std::vector<FileCheckRecord>& records);

// The records of stored checks, in order: those with a path, passed only for the status "passed".
std::vector<FileCheckRecord> file_check_records(const std::vector<StoredFileCheck>& stored);

// "━━━ ARCHITECTURE CHECK ━━━" and a line per record ("<path> — <label or kind>: passed|failed", a failed
// record's detail below it); empty for no records.
std::string render_architecture_check(const std::vector<FileCheckRecord>& records);

}  // namespace quorvex::tools
