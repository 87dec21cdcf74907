#include "records/stored/mcp_setup_results.h"

#include "records/record_json.h"

namespace quorvex::records::stored {

const RecordDescription<McpSetupRunResult>& describe(Tag<McpSetupRunResult>) {
  using R = McpSetupRunResult;
  static const auto description = RecordDescription<R>("McpSetupRunResult")
                                      .required("phase", &R::phase)
                                      .required("jobId", &R::job_id)
                                      .required("jobDir", &R::job_dir)
                                      .optional("serverPath", &R::server_path)
                                      .optional("mcpDir", &R::mcp_dir)
                                      .optional("authEnvKey", &R::auth_env_key)
                                      .optional("authType", &R::auth_type)
                                      .optional("toolCount", &R::tool_count)
                                      .optional("blueprintId", &R::blueprint_id)
                                      .optional("blueprintName", &R::blueprint_name)
                                      .optional("error", &R::error)
                                      .optional("meta", &R::meta);
  return description;
}

const RecordDescription<McpSetupStartResult>& describe(Tag<McpSetupStartResult>) {
  using R = McpSetupStartResult;
  static const auto description = RecordDescription<R>("McpSetupStartResult")
                                      .required("jobId", &R::job_id)
                                      .required("jobDir", &R::job_dir)
                                      .required("phase", &R::phase)
                                      .optional("name", &R::name);
  return description;
}

Result<std::string> write_mcp_setup_run_result(const McpSetupRunResult& result) {
  return write_json_text(result, TextForm::kCompact);
}

Result<std::string> write_mcp_setup_start_result(const McpSetupStartResult& result) {
  return write_json_text(result, TextForm::kCompact);
}

}  // namespace quorvex::records::stored
