#pragma once
// The MCP tool (`mcp_call`): a configured server's tools discovered, or one of them called, through
// the app's MCP session registry.
//
// The call names one of the turn's MCP servers (`server`, matched to a record's trimmed id) and a
// tool (`tool`; empty or "discover" in any letter case lists the server's tools as a catalogue),
// with an `arguments` object for the tool. The session is opened (or the live one reused) with the
// registry's mutex held; the tool call itself runs on a copy of the session's handle with the
// registry free, so a slow call holds back no other MCP work. A call ends after 45 seconds, or when
// the turn's token is cancelled ("cancelled"). A server of the turn that names a program starts it
// only when its record is this computer's window's own (the stored secrets of that server are put in
// its environment); a record that came from the remote gateway is refused. The analysis service is
// refused too: it has its own tool. Every call leaves one result (wire kind "mcp") and one receipt.

#include "agent/core/round/tool_round.h"
#include "runtime/runtime.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"

namespace quorvex::dispatch {

runtime::Task<void> execute_mcp_call(tools::ToolRound& round, const tools::ToolCall& call, tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
