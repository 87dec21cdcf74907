#include "agent/tools/edit/file_checks.h"

#include <set>
#include <system_error>

#include "agent/core/arguments/tool_input.h"
#include "lanes/chat_lane_host.h"
#include "paths/file_text.h"
#include "support/text.h"
#include "system/program_launch.h"
#include "system/program_search.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxCheckDetailBytes = 1200;
constexpr std::string_view kEllipsis = "…";

FileCheckRecord make_record(std::string_view path, std::string_view kind, std::string_view label, bool passed,
                            std::string detail) {
  return FileCheckRecord{std::string(path), std::string(kind), std::string(label), passed, std::move(detail)};
}

// The text after the last "." of the file name, lower-cased in ASCII.
std::string extension_of(const fs::path& file) {
  const std::string name = file.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  return ascii_lower(std::string_view(name).substr(dot + 1));
}

bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

std::string seconds_text(std::chrono::milliseconds limit) {
  const auto whole = limit.count() / 1000;
  const auto rest = limit.count() % 1000;
  if (rest == 0) return std::to_string(whole);
  std::string fraction = std::to_string(rest + 1000).substr(1);
  while (fraction.back() == '0') fraction.pop_back();
  return std::to_string(whole) + "." + fraction;
}

}  // namespace

std::string clip_check_output(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  std::string_view whole = trim_white_space(text);
  if (whole.size() <= kMaxCheckDetailBytes) return std::string(whole);
  std::size_t cut = whole.size() - (kMaxCheckDetailBytes - 1);
  while (cut < whole.size() && is_utf8_continuation(whole[cut])) ++cut;
  return std::string(kEllipsis) + std::string(trim_white_space(whole.substr(cut)));
}

std::vector<std::string> python_check_arguments() {
  // The file is read and compiled here, as `py_compile` would, but without importing anything the
  // file's folder could hold and without writing its byte code there.
  static const std::string script =
      "import sys\n"
      "path = sys.argv[1]\n"
      "try:\n"
      "    with open(path, 'rb') as source:\n"
      "        compile(source.read(), path, 'exec', dont_inherit=True)\n"
      "except Exception as error:\n"
      "    import traceback\n"
      "    sys.stderr.write(''.join(traceback.format_exception_only(type(error), error)))\n"
      "    sys.exit(1)\n";
  return {"-I", "-B", "-c", script};
}

FileCheckRecord run_check_command(std::string_view path, std::string_view kind, std::string_view label,
                                  const std::string& program, const std::vector<std::string>& fixed_args,
                                  const fs::path& file, const FileCheckPrograms& programs) {
  const std::optional<fs::path> found = system::find_program_outside(program, programs.search_path, programs.agent_writable);
  if (!found) return make_record(path, kind, label, false, program + " not available (No such file or directory)");
  std::vector<std::string> argv = {found->string()};
  argv.insert(argv.end(), fixed_args.begin(), fixed_args.end());
  argv.push_back(file.string());
  Result<system::CapturedRun> run = programs.run(argv, programs.time_limit);
  if (!run.ok()) return make_record(path, kind, label, false, program + " not available (" + run.error() + ")");
  if (run->timed_out) {
    return make_record(path, kind, label, false,
                       program + " did not finish within " + seconds_text(programs.time_limit) + " seconds.");
  }
  if (run->exited_zero()) return make_record(path, kind, label, true, "");
  const std::string err = to_valid_utf8(run->err);
  const std::string& output = trim_white_space(err).empty() ? to_valid_utf8(run->out) : err;
  return make_record(path, kind, label, false, clip_check_output(output));
}

FileCheckRecord run_json_check(std::string_view path, const paths::ConfinedPath& file) {
  Result<Json> parsed = parse_json(paths::read_utf8_file_or_empty(file));
  if (parsed.ok()) return make_record(path, "json_parse", "json parse", true, "");
  return make_record(path, "json_parse", "json parse", false, clip_check_output(parsed.error()));
}

std::vector<FileCheckRecord> run_file_checks(lanes::ChatLaneHost& host, const std::optional<std::string>& chat_id,
                                             const std::vector<std::string>& changed_paths,
                                             const FileCheckPrograms& programs) {
  std::vector<FileCheckRecord> records;
  std::set<std::string> seen;
  for (const std::string& changed_path : changed_paths) {
    const std::string path = trimmed(changed_path);
    if (path.empty() || !seen.insert(path).second) continue;
    Result<workspace::ResolvedToolPath> resolved =
        workspace::resolve_tool_io_path(host, chat_id, std::nullopt, path, false);
    if (!resolved.ok()) continue;
    std::error_code error;
    if (!fs::is_regular_file(resolved->path, error)) continue;
    const std::string extension = extension_of(resolved->path);
    if (extension == "py" && programs.run) {
      records.push_back(run_check_command(path, "python_compile", "python compile", programs.python,
                                          python_check_arguments(), resolved->path, programs));
    } else if ((extension == "js" || extension == "mjs" || extension == "cjs") && programs.run) {
      records.push_back(run_check_command(path, "node_check", "node check", programs.node, {"--check"},
                                          resolved->path, programs));
    } else if (extension == "json") {
      records.push_back(run_json_check(path, resolved->confined));
    }
  }
  return records;
}

const records::RecordDescription<StoredFileCheck>& describe(records::Tag<StoredFileCheck>) {
  using R = StoredFileCheck;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("StoredFileCheck")
          .field("path", &R::path, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("kind", &R::kind, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("label", &R::label, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("status", &R::status, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("detail", &R::detail, Presence::kDefaulted, read_trimmed_text_or_empty);
  return description;
}

std::vector<StoredFileCheck> stored_file_checks(const std::vector<FileCheckRecord>& records) {
  std::vector<StoredFileCheck> stored;
  stored.reserve(records.size());
  for (const FileCheckRecord& record : records) {
    stored.push_back({trimmed(record.path), trimmed(record.kind), trimmed(record.label),
                      record.passed ? "passed" : "failed", record.passed ? std::string() : trimmed(record.detail)});
  }
  return stored;
}

std::vector<FileCheckRecord> file_check_records(const std::vector<StoredFileCheck>& stored) {
  std::vector<FileCheckRecord> records;
  for (const StoredFileCheck& check : stored) {
    if (check.path.empty()) continue;
    records.push_back({check.path, check.kind, check.label, check.status == "passed", check.detail});
  }
  return records;
}

std::string render_architecture_check(const std::vector<FileCheckRecord>& records) {
  if (records.empty()) return "";
  std::vector<std::string> lines = {"━━━ ARCHITECTURE CHECK ━━━"};
  for (const FileCheckRecord& record : records) {
    const std::string& label = record.label.empty() ? record.kind : record.label;
    lines.push_back(record.path + " — " + label + ": " + (record.passed ? "passed" : "failed"));
    if (!record.passed && !record.detail.empty()) lines.push_back(record.detail);
  }
  return join_lines(lines);
}

}  // namespace quorvex::tools
