#pragma once
// Which framework project, if any, a job's preparation scaffolds before the first wake, where, and
// the command text its receipts and feed name it by (not a shell line: the host carries the
// scaffold out itself).

#include <optional>
#include <string>
#include <string_view>

#include "records/stored/mise_artifact.h"
#include "support/result.h"

namespace quorvex::orchestrator {

struct ScaffoldChoice {
  std::string framework;  // "next", "vite-jsx" or "vite-tsx"
  std::string root_path;  // "." for the project folder itself
  bool operator==(const ScaffoldChoice&) const = default;
};

// The canonical framework the reconnaissance names (trimmed, ASCII letters folded), or none.
std::optional<ScaffoldChoice> select_scaffold_framework(const records::stored::WorldRecon& recon);

// "create-next-app noninteractive at <root>" or "bake <framework> scaffold at <root>"; any other
// framework is an error naming it.
Result<std::string> framework_scaffold_command(std::string_view framework, std::string_view root_path);

}  // namespace quorvex::orchestrator
