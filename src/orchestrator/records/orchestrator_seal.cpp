#include "orchestrator/records/orchestrator_seal.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orchestrator/table/job_clock.h"
#include "records/record_json.h"
#include "support/files.h"
#include "support/uuid.h"

namespace quorvex::orchestrator {

using records::EnumDescription;
using records::RecordDescription;
using records::Tag;

namespace {

constexpr std::string_view kRefusedJobId =
    "Roduzazed seal refused: the job id is not one the Roduzazed mints (a lower-case hyphenated UUID).";

std::string system_text(int code) { return std::generic_category().message(code); }

// Writes all of `bytes` to a new or truncated `file` and flushes it; the errno of a failure, or 0.
int write_whole_file(const std::filesystem::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  int error = 0;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

const EnumDescription<PauseReason>& describe(Tag<PauseReason>) {
  static const EnumDescription<PauseReason> description("PauseReason", {{PauseReason::kUser, "user"},
                                                                        {PauseReason::kTokens, "tokens"},
                                                                        {PauseReason::kProvider, "provider"},
                                                                        {PauseReason::kDisconnect, "disconnect"},
                                                                        {PauseReason::kError, "error"}});
  return description;
}

const RecordDescription<OrchestratorSeal>& describe(Tag<OrchestratorSeal>) {
  using S = OrchestratorSeal;
  static const auto description = RecordDescription<S>("RoduzazedSeal")
                                      .required("schemaVersion", &S::schema_version)
                                      .required("jobId", &S::job_id)
                                      .required("projectFolder", &S::project_folder)
                                      .required("outcomeIntent", &S::outcome_intent)
                                      .defaulted("notesForCodingAgentSupervisor", &S::notes_for_coding_agent_supervisor)
                                      .optional("threadId", &S::thread_id)
                                      .required("rounds", &S::rounds)
                                      .required("pauseReason", &S::pause_reason)
                                      .required("pausedAtMs", &S::paused_at_ms)
                                      .required("session", &S::session)
                                      .required("prep", &S::prep)
                                      .defaulted("driverModel", &S::driver_model)
                                      .optional("pendingFlight", &S::pending_flight);
  return description;
}

std::string_view pause_reason_word(PauseReason reason) { return describe(Tag<PauseReason>{}).word_of(reason); }

// The minted form is the one parse_uuid writes back: a text it would rewrite is not a minted id.
bool is_minted_job_id(std::string_view job_id) {
  const std::optional<std::string> uuid = parse_uuid(job_id);
  return uuid && *uuid == job_id;
}

Result<std::filesystem::path> orchestrator_seal_path(const std::filesystem::path& base, std::string_view job_id) {
  if (!is_minted_job_id(job_id)) return Err(std::string(kRefusedJobId));
  return base / kSealFolderName / (std::string(job_id) + ".json");
}

OrchestratorSeal new_orchestrator_seal(std::string_view job_id, std::string_view project_folder,
                                 std::string_view outcome_intent, std::string_view notes, std::uint32_t rounds,
                                 PauseReason reason, OrchestratorSession session, PrepReceipt prep,
                                 std::string_view driver_model) {
  OrchestratorSeal seal;
  seal.schema_version = kSealSchemaVersion;
  seal.job_id = job_id;
  seal.project_folder = project_folder;
  seal.outcome_intent = outcome_intent;
  seal.notes_for_coding_agent_supervisor = notes;
  seal.thread_id = session.coding_thread_id;
  seal.rounds = rounds;
  seal.pause_reason = reason;
  seal.paused_at_ms = orchestrator::table::now_unix_ms();
  seal.session = std::move(session);
  seal.prep = std::move(prep);
  seal.driver_model = driver_model;
  return seal;
}

Result<std::string> render_orchestrator_seal(const OrchestratorSeal& seal) {
  return records::write_json_text(seal, TextForm::kPretty);
}

Result<OrchestratorSeal> parse_orchestrator_seal(std::string_view text) { return records::read_from_text<OrchestratorSeal>(text); }

Result<std::filesystem::path> write_orchestrator_seal(const OrchestratorSeal& seal, const std::filesystem::path& base) {
  auto path = orchestrator_seal_path(base, seal.job_id);
  if (!path.ok()) return Err(path.error());
  std::error_code made;
  std::filesystem::create_directories(base / kSealFolderName, made);
  if (made) return Err("Could not create seal directory: " + made.message());
  auto text = render_orchestrator_seal(seal);
  if (!text.ok()) return Err("Could not serialize Roduzazed seal: " + text.error());
  std::filesystem::path temporary = *path;
  temporary.replace_filename(seal.job_id + ".json.tmp");
  if (const int error = write_whole_file(temporary, *text); error != 0) {
    return Err("Could not write Roduzazed seal: " + system_text(error));
  }
  if (::rename(temporary.c_str(), path->c_str()) != 0) {
    return Err("Could not finalize Roduzazed seal: " + system_text(errno));
  }
  return *path;
}

Result<OrchestratorSeal> read_orchestrator_seal(const std::filesystem::path& base, std::string_view job_id) {
  auto path = orchestrator_seal_path(base, job_id);
  if (!path.ok()) return Err(path.error());
  auto text = read_text_file(*path);
  if (!text.ok()) return Err("Could not read Roduzazed seal: " + text.error());
  auto seal = parse_orchestrator_seal(*text);
  if (!seal.ok()) return Err("Could not parse Roduzazed seal: " + seal.error());
  if (seal->schema_version != kSealSchemaVersion) {
    return Err("Unsupported Roduzazed seal schema " + std::to_string(seal->schema_version) + " (expected " +
               std::to_string(kSealSchemaVersion) + ").");
  }
  return seal;
}

bool orchestrator_seal_exists(const std::filesystem::path& base, std::string_view job_id) {
  auto path = orchestrator_seal_path(base, job_id);
  if (!path.ok()) return false;
  struct stat info {};
  return ::stat(path->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Status delete_orchestrator_seal(const std::filesystem::path& base, std::string_view job_id) {
  auto path = orchestrator_seal_path(base, job_id);
  if (!path.ok()) return Err(path.error());
  struct stat info {};
  if (::stat(path->c_str(), &info) != 0) return {};
  if (::unlink(path->c_str()) != 0) return Err("Could not delete Roduzazed seal: " + system_text(errno));
  return {};
}

}  // namespace quorvex::orchestrator
