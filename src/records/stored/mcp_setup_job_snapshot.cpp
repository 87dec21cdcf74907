#include "records/stored/mcp_setup_job_snapshot.h"

#include "records/record_json.h"
#include "records/stored/mcp_setup_built_fields.h"

namespace quorvex::records::stored {

const RecordDescription<McpSetupJobSnapshot>& describe(Tag<McpSetupJobSnapshot>) {
  using R = McpSetupJobSnapshot;
  static const auto description = describe_built_server_fields(RecordDescription<R>("McpSetupJobSnapshot")
                                                                   .required("jobId", &R::job_id)
                                                                   .required("jobDir", &R::job_dir)
                                                                   .required("phase", &R::phase)
                                                                   .optional("error", &R::error)
                                                                   .required("processAlive", &R::process_alive));
  return description;
}

Status write_mcp_setup_job_snapshot(const McpSetupJobSnapshot& snapshot, std::string& out) {
  auto text = write_json_text(snapshot, TextForm::kCompact);
  if (!text.ok()) return Err(text.error());
  out += *text;
  return {};
}

void write_process_alive_field(JsonWriter& writer, bool alive) { writer.boolean(alive); }

void write_tool_count_field(JsonWriter& writer, const std::optional<std::uint32_t>& count) {
  if (count) {
    writer.unsigned_integer(*count);
  } else {
    writer.null();
  }
}

void write_job_meta_field(JsonWriter& writer, const std::optional<Json>& meta) {
  if (meta) {
    writer.json(*meta);
  } else {
    writer.null();
  }
}

}  // namespace quorvex::records::stored
