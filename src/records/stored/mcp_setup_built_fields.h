#pragma once
// The facts of the server an MCP setup job built, which both the run's result and the job's
// snapshot carry under the same keys, in this order: serverPath, mcpDir, authEnvKey, authType,
// toolCount, blueprintId, blueprintName (each a none as null).

#include "records/description.h"

namespace quorvex::records::stored {

// Adds the seven keys to a record's description; the record has the members of the same names.
template <class R>
RecordDescription<R>& describe_built_server_fields(RecordDescription<R>& description) {
  return description.optional("serverPath", &R::server_path)
      .optional("mcpDir", &R::mcp_dir)
      .optional("authEnvKey", &R::auth_env_key)
      .optional("authType", &R::auth_type)
      .optional("toolCount", &R::tool_count)
      .optional("blueprintId", &R::blueprint_id)
      .optional("blueprintName", &R::blueprint_name);
}

}  // namespace quorvex::records::stored
