#pragma once
// One snippet of the snippet library as the store hands it out. Its JSON form keeps the keys in
// field order and leaves out the provenance keys a snippet does not have.

#include <optional>
#include <string>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::snippets {

inline constexpr const char* kCreatorUser = "user";
inline constexpr const char* kCreatorAgent = "agent";

struct SnippetRecord {
  std::string id;
  std::string content;
  std::string note;
  std::string creator;
  std::optional<std::string> conversation_id;
  std::optional<std::string> message_id;
  std::optional<std::string> source_role;
  std::string created_at;
  std::string updated_at;
  bool agent_visible = true;

  bool operator==(const SnippetRecord&) const = default;
};

void to_json(OrderedJson& out, const SnippetRecord& record);
// The keys to_json writes, described for the page's generated types.
const records::RecordDescription<SnippetRecord>& describe(records::Tag<SnippetRecord>);

}  // namespace quorvex::snippets
