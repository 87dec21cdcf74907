#pragma once
// The bound on what a brain store keeps of its model-call traces.
//
// Trace bytes are the stored trace objects (`trace_json`), their part lists (`request_parts_json`)
// and the shared request parts (`model_call_trace_parts`). Triggers keep their sum under the meta
// key `modelCallTraceBytes`, counted from the first trace write that finds the key missing. When
// a write takes the sum above the cap, the bodies of the fewest oldest traces (by their turn's
// start, then their place in the turn) that bring it to three quarters of the cap are dropped,
// with the parts no newer trace holds: a pruned row keeps its columns (model, iteration, token
// counts, message count, reply length, tool names and calls), its object becomes {} and
// `body_pruned_at` says when. As a chat's newest trace holds the parts of its whole conversation,
// a chat's traces give back most of their bytes when its newest goes; the newest traces of the
// store go last, and one larger than the cap goes too.

#include <cstdint>

#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::brain {

// 256 MiB of trace bytes per workspace store.
inline constexpr std::int64_t kModelCallTraceBytesCap = std::int64_t{256} << 20;

// The store's trace bytes, counted now (and recorded) when the key is missing.
Result<std::int64_t> model_call_trace_bytes(sqlite::Connection& connection);

// Records the store's trace bytes under the key, counted now, when the key is missing, before a write
// of traces: the triggers then add the write's rows as they go in, where a count after the write would
// read every trace it wrote back. True when it recorded them; the write then ends with
// `settle_recorded_trace_bytes`.
Result<bool> record_trace_bytes_before_write(sqlite::Connection& connection);

// The trace bytes as the triggers left them after such a write, recorded again as a count taken now
// records them.
Status settle_recorded_trace_bytes(sqlite::Connection& connection);

// Prunes as described above when the trace bytes exceed `cap`. Runs inside the caller's
// transaction.
Status keep_model_call_traces_within(sqlite::Connection& connection, std::int64_t cap);

}  // namespace quorvex::brain
