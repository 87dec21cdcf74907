#pragma once
// "provider.json" in the agent browsers folder: which browser the agent browser is.

#include <string>
#include <string_view>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records::stored {

enum class AgentBrowserChoice { kOpera, kChromeBeta };
const EnumDescription<AgentBrowserChoice>& describe(Tag<AgentBrowserChoice>);

struct ProviderPreference {
  AgentBrowserChoice provider = AgentBrowserChoice::kOpera;
};
const RecordDescription<ProviderPreference>& describe(Tag<ProviderPreference>);

Result<ProviderPreference> read_provider_preference(std::string_view file_text);
// The file's text, in the pretty form.
Result<std::string> write_provider_preference(const ProviderPreference& preference);

}  // namespace quorvex::records::stored
