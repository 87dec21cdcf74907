#pragma once
// Readers of an OpenAI-compatible endpoint's model listing. Listings differ between providers
// ("data" arrays, "models" arrays, bare arrays; prices per token, as numbers or per a number of
// units; context lengths under several names); each reader accepts them all and gives one
// uniform entry.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::llm {

struct ModelCatalogEntry {
  std::string value;  // the model id, trimmed, never empty
  std::string label;  // the display name; the id when the listing gives none
  std::optional<double> context_length;
  // Both present or both absent.
  std::optional<double> prompt_price;
  std::optional<double> completion_price;

  bool operator==(const ModelCatalogEntry&) const = default;
};

// {"value", "label", "contextLength" (a float or null), "promptPrice", "completionPrice" (only
// when known)}.
OrderedJson model_catalog_entry_json(const ModelCatalogEntry& entry);
void to_json(OrderedJson& out, const ModelCatalogEntry& entry);
// The keys model_catalog_entry_json writes, described for the page's generated types.
const records::RecordDescription<ModelCatalogEntry>& describe(records::Tag<ModelCatalogEntry>);

using ModelPricing = std::pair<double, double>;  // per prompt token, per completion token

// A JSON number, or a text that, trimmed, parses completely as a floating-point number.
std::optional<double> numeric_value(const Json* value);

// The listing URL of a chat-completions base URL: "/chat/completions" or "/responses" at its end
// is replaced by "/models"; anything else gets "/models" appended. None when blank.
std::optional<std::string> models_url(std::string_view base_url);

// The entries of a models reply, sorted by id in byte order (stable; duplicates kept).
std::vector<ModelCatalogEntry> read_model_catalog(const Json& reply);
std::optional<ModelCatalogEntry> read_model_catalog_entry(const Json& entry);
// Distinct trimmed "owned_by" texts of the reply's "data" entries, in byte order.
std::vector<std::string> read_model_owners(const Json& reply);
std::optional<ModelPricing> read_model_pricing(const Json& entry);
// "/price/USD" divided by "units"; none when either is missing or the units are not above zero.
std::optional<double> read_unit_price(const Json* pricing);
// Of an owner catalogue entry: "context_window", "max_input_tokens", else the largest
// "context_window" of its providers.
std::optional<double> read_model_context_length(const Json& description);

// The URL names the provider whose listings are completed from its owner catalogues (`host`, a
// setting; an empty host names none).
bool is_listed_provider_host(std::string_view url, std::string_view host);
bool is_listed_provider_host(std::string_view url);

// The error text of a failed listing fetch: the provider's message, or
// "Provider rejected the connection test (<code> <phrase>)."
std::string describe_connection_test_failure(int status, const std::optional<Json>& body);

// Owner catalogue answers -> entries by slug (later slugs win) and by alias (first one wins).
std::map<std::string, Json> owner_catalog_lookup(const std::vector<Json>& answers);
// Prices, a missing context length and the label of every entry the lookup knows.
void complete_from_owner_catalogs(std::vector<ModelCatalogEntry>& entries,
                                  const std::map<std::string, Json>& lookup);

}  // namespace quorvex::llm
