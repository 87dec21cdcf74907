#pragma once
// The terminal sessions of one window (or the process-wide command-line wrapper sessions), keyed by session
// id, and every operation on them. Each operation takes the host's lock for its own length; the session
// threads never take it. Stop, input, poll, read and the boundary lookup return a boundary report (the
// result text and the run result, terminal_event.h), as the runner publishes it; its JSON text, for those
// outside, is boundary_report_json of run_result.h.
//
// Ended sessions do not stay forever: a settled session that nobody reads is dropped once it has been
// settled for `ended_session_keep`, and a host keeps at most `max_ended_sessions` settled sessions (the
// ones that settled first go first). Stopping a session ends its whole process group and everything its
// command started (session_jail.h): SIGTERM, then SIGKILL after `stop_grace`. Destroying the host stops
// every session that still runs, then removes the chats' own folders (chat_private_folders.h), which
// otherwise go once a chat has had no session for `chat_folder_keep`.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/result.h"
#include "system/program_launch.h"
#include "terminal/chat_private_folders.h"
#include "terminal/session_jail.h"
#include "terminal/terminal_session.h"
#include "terminal/toolchain_probe_keep.h"

namespace quorvex::terminal {

struct TerminalHostSettings {
  std::chrono::milliseconds ended_session_keep = std::chrono::minutes(10);
  std::size_t max_ended_sessions = 16;
  std::chrono::milliseconds stop_grace = std::chrono::milliseconds(3000);
  OutputLimits output_limits;
  SessionJail jail;
  std::chrono::milliseconds chat_folder_keep = std::chrono::minutes(10);
};

// A program the app itself runs on a chat's files (a check after an edit), jailed as the chat's commands
// are but writing nowhere: what it may touch (with the jail's hidden folders; none of its writable
// ones), in `folder`, with no variable of the app's environment but those given.
struct JailedProgram {
  std::vector<std::string> argv;  // the program's path, then its arguments
  std::optional<std::string> chat_id;
  platform::FileConfinement files;
  std::filesystem::path folder = "/";
  std::vector<std::pair<std::string, std::string>> environment;
  std::chrono::milliseconds time_limit{30'000};
};

// The result of a start: the session id and the status read right after the spawn.
struct TerminalStart {
  std::string session_id;
  std::string status;
  // The session itself: a stop that takes it off the host's list leaves the starter its completion.
  std::shared_ptr<TerminalSession> session;
};

// One live session of a listing.
struct TerminalSessionSummary {
  std::string session_id;
  std::string status;
  std::string command;
  std::string first_url;  // the first web address of the output; empty when there is none
  SessionOrigin origin = SessionOrigin::agent;
  bool operator==(const TerminalSessionSummary&) const = default;
};

// A status and how long the session has been quiet.
struct TerminalSnapshot {
  std::string status;
  std::uint64_t ms_since_last_output = 0;
};

inline constexpr std::string_view kSessionNotFound = "Terminal session was not found.";
inline constexpr std::string_view kSessionIdEmpty = "Terminal session id is empty.";
inline constexpr std::string_view kStdinClosed = "Terminal stdin is closed for this session.";

class TerminalHost {
 public:
  explicit TerminalHost(TerminalHostSettings settings = {});
  ~TerminalHost();
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Starts an agent session ("desktoppty_" + 32 hex digits) with its runner; the callbacks are called on the
  // runner thread at the first boundary and at each completion. The command is prepared first: leading `cd`
  // steps move the session's folder inside `cwd` (a step that leaves it, names no folder or cannot be judged
  // from its text fails the start with the step's text, and nothing runs), paths written from the folder's
  // root become real paths, and a preparation, verification or deploy command loses the pipe tail of its
  // first segment. The callbacks must not destroy the host.
  Result<TerminalStart> start_terminal_session(std::string_view command, const std::filesystem::path& cwd,
                                               const TerminalLaunchOptions& options,
                                               SessionCallback on_boundary, SessionCallback on_completion);

  // Starts a command-line wrapper session ("wrapper_" + a hyphenated UUID, 44 characters) as it is written,
  // under a pseudo-terminal with its input open: no runner; its status changes when an operation looks at it.
  Result<std::string> start_cli_wrapper_session(std::string_view command, const std::filesystem::path& cwd);

  // Removes the session and ends its process group; the report says "stopped". The id is matched exactly.
  Result<BoundaryReport> stop_session(std::string_view session_id,
                                   std::optional<std::string_view> caller_chat_id);
  // The same with the id trimmed first ("Terminal session id is empty." for a blank one).
  Result<BoundaryReport> stop_terminal_session(std::string_view session_id,
                                            std::optional<std::string_view> caller_chat_id);

  // Writes the input exactly as given (no line end added), sets "running" and empties the completion slot.
  Result<BoundaryReport> send_terminal_input(std::string_view session_id, std::string_view input,
                                          std::optional<std::string_view> caller_chat_id);

  // The output that arrived since the last call (never a cut character); nothing when there is none. When
  // output between the two calls was dropped from the kept buffer, the text starts with the dropped marker.
  std::optional<std::string> take_new_terminal_output(std::string_view session_id);

  // Nothing while the session runs; else its boundary report.
  Result<std::optional<BoundaryReport>> poll_terminal_session(std::string_view session_id);

  // The boundary report; a session that is settled is removed by the read.
  Result<BoundaryReport> read_terminal_session(std::string_view session_id);

  std::optional<TerminalSnapshot> terminal_session_snapshot(std::string_view session_id);
  std::optional<BoundaryReport> terminal_session_boundary(std::string_view session_id);

  // Stops every live session bound to the folder (TerminalLaunchOptions::bound_folders), after writing
  // `notice` as a line of its output; each stays as a settled, stopped session for its reader. The
  // number stopped. Blocking: waits for their process groups to end (see stop_grace).
  std::size_t stop_sessions_bound_to(const std::filesystem::path& folder, std::string_view notice);

  // The live sessions of the chat (of every chat when the id is blank), sorted by id; settled ones are
  // removed.
  std::vector<TerminalSessionSummary> list_chat_terminal_sessions(std::string_view chat_id);

  std::optional<std::string> find_chat_session_by_command(std::string_view command, std::string_view chat_id);

  // The session itself, for a watcher of its report slots (ReportSlot::wait_until with a deadline; a slot
  // closes when the session's runner ends or the session goes, which ends every wait on it).
  std::shared_ptr<TerminalSession> find_session(std::string_view session_id);

  std::size_t session_count();

  // Runs the program to its end (or its time limit, which ends its whole group), jailed as above; the
  // system's text when it cannot be started or the chat's own folders cannot be made. Blocking.
  Result<system::CapturedRun> run_jailed_program(const JailedProgram& program);

  // The folders every confined command may write beneath besides its bound ones: the temporary folder and
  // the jail's writable folders (the package caches), as the system names them.
  std::vector<std::filesystem::path> jail_writable_folders() const;

  // The jail a program run above runs in (none without a probe). Blocking the first time: the probe runs.
  platform::JailSupport jail_support();

  // The toolchain version probes' answers for the programs run above, kept while they stand as they stood
  // (the host's own jail settings stand for its life).
  const std::shared_ptr<ToolchainProbeKeep>& toolchain_probe_keep() const { return toolchain_probes_; }

  // True exactly once per jail probe, for the first caller, when the kernel offers no jail at all and
  // commands are kept in their folders by the check of their words alone.
  bool take_unconfined_notice();

 private:
  using SessionMap = std::unordered_map<std::string, std::shared_ptr<TerminalSession>>;
  // What an operation lets go of under the lock, released once the lock is given back: settled
  // sessions, and the chats' folders whose keep ran out.
  struct Released {
    std::vector<std::shared_ptr<TerminalSession>> sessions;
    std::vector<std::filesystem::path> folders;
    Released() = default;
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    ~Released();
  };
  // Drops expired settled sessions and the chats' folders whose keep ran out into `dropped`.
  void expire_locked(Released& dropped);
  // Takes the session out of the table, noting that its chat had it until now.
  std::shared_ptr<TerminalSession> take_locked(SessionMap::iterator found);
  // The confinement of a session of the chat, with the chat's own folders where the jail makes them.
  Result<platform::FileConfinement> confinement_locked(const std::optional<std::string>& chat_id,
                                                       const platform::FileConfinement& own,
                                                       const platform::JailSupport& jail);
  // The session with its exit status and readiness brought up to date, or "Terminal session was not found.".
  Result<SessionMap::iterator> refreshed_session_locked(std::string_view session_id);

  TerminalHostSettings settings_;
  std::mutex mutex_;
  SessionMap sessions_;
  ChatPrivateFolders chat_folders_;  // after the sessions: removed once they are stopped
  std::shared_ptr<ToolchainProbeKeep> toolchain_probes_ = std::make_shared<ToolchainProbeKeep>();
};

}  // namespace quorvex::terminal
