#include "records/stored/provider_preference.h"

#include "records/record_json.h"

namespace quorvex::records::stored {

const EnumDescription<AgentBrowserChoice>& describe(Tag<AgentBrowserChoice>) {
  static const EnumDescription<AgentBrowserChoice> description(
      "AgentBrowserChoice", {{AgentBrowserChoice::kOpera, "opera"}, {AgentBrowserChoice::kChromeBeta, "chrome-beta"}});
  return description;
}

const RecordDescription<ProviderPreference>& describe(Tag<ProviderPreference>) {
  static const auto description =
      RecordDescription<ProviderPreference>("ProviderPreference").required("provider", &ProviderPreference::provider);
  return description;
}

Result<ProviderPreference> read_provider_preference(std::string_view file_text) {
  return read_from_text<ProviderPreference>(file_text);
}

Result<std::string> write_provider_preference(const ProviderPreference& preference) {
  return write_json_text(preference, TextForm::kPretty);
}

}  // namespace quorvex::records::stored
