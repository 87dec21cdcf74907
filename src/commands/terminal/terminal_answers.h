#pragma once
// What the window's terminal commands answer, described for the page's generated types: the session a
// command started in, the window's sessions, and the jail's verdict on a command before it runs.

#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::commands {

// {"sessionId", "initialStatus"}: the session a command started in and its status right after the start.
struct TerminalStarted {
  std::string session_id;
  std::string initial_status;
};
const records::RecordDescription<TerminalStarted>& describe(records::Tag<TerminalStarted>);

// One of the window's terminal sessions: {"sessionId", "status", "command"}.
struct TerminalListed {
  std::string session_id;
  std::string status;
  std::string command;
};
const records::RecordDescription<TerminalListed>& describe(records::Tag<TerminalListed>);

// The jail's verdict: {"kind": "allow"}, {"kind": "deny", "reason"} or {"kind": "surface", "paths"} (the
// read-only paths the command names), as jail_verdict_json writes it.
struct JailVerdict {
  std::string kind;
  std::optional<std::string> reason;
  std::optional<std::vector<std::string>> paths;
};
const records::RecordDescription<JailVerdict>& describe(records::Tag<JailVerdict>);

// The answers as they are written (their keys in byte order).
Json terminal_started_json(const TerminalStarted& started);
Json terminal_listed_json(const TerminalListed& listed);

}  // namespace quorvex::commands
