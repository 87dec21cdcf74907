#include "llm/model_list.h"

#include "records/codec.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <set>

#include "http/http_status.h"
#include "llm/provider_errors.h"
#include "llm/provider_settings.h"
#include "support/text.h"

namespace quorvex::llm {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

const Json* at_pointer(const Json& value, const char* pointer) {
  const Json* current = &value;
  std::string_view rest(pointer);
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the "/"
    const std::size_t end = std::min(rest.find('/'), rest.size());
    current = find_member(*current, rest.substr(0, end));
    if (current == nullptr) return nullptr;
    rest.remove_prefix(end);
  }
  return current;
}

const std::string* text_member(const Json& object, std::string_view key) {
  const Json* value = find_member(object, key);
  return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

// Decimal digits with an optional fraction and exponent (at least one digit before the exponent).
bool is_decimal_number(std::string_view text) {
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent_start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == exponent_start) return false;
  }
  return i == text.size();
}

std::optional<double> parse_number_text(std::string_view text) {
  text = trim_white_space(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::string lower = ascii_lower(text);
  double value = 0.0;
  if (lower == "inf" || lower == "infinity") {
    value = std::numeric_limits<double>::infinity();
  } else if (lower == "nan") {
    value = std::numeric_limits<double>::quiet_NaN();
  } else {
    if (!is_decimal_number(text)) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
      // Too large is infinite, too small is zero, as a float parse rounds them.
      const bool huge = lower.find('e') != std::string::npos && lower.find("e-") == std::string::npos;
      value = huge ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc()) {
      return std::nullopt;
    }
  }
  return negative ? -value : value;
}

// The entries of a providers member: an array, or the values of an object, in order.
std::vector<const Json*> provider_entries(const Json& description) {
  std::vector<const Json*> out;
  const Json* providers = find_member(description, "providers");
  if (providers && (providers->is_array() || providers->is_object())) {
    for (const Json& provider : *providers) out.push_back(&provider);
  }
  return out;
}

std::optional<ModelPricing> token_pricing(const Json& object) {
  auto input = read_unit_price(at_pointer(object, "/pricing/tokens/input"));
  auto output = read_unit_price(at_pointer(object, "/pricing/tokens/output"));
  if (!input || !output) return std::nullopt;
  return ModelPricing{*input, *output};
}

}  // namespace

std::optional<double> numeric_value(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number()) return value->get<double>();
  if (value->is_string()) return parse_number_text(value->get_ref<const std::string&>());
  return std::nullopt;
}

OrderedJson model_catalog_entry_json(const ModelCatalogEntry& entry) {
  OrderedJson out = OrderedJson::object();
  out["value"] = entry.value;
  out["label"] = entry.label;
  out["contextLength"] = entry.context_length ? OrderedJson(*entry.context_length) : OrderedJson(nullptr);
  if (entry.prompt_price && entry.completion_price) {
    out["promptPrice"] = *entry.prompt_price;
    out["completionPrice"] = *entry.completion_price;
  }
  return out;
}

void to_json(OrderedJson& out, const ModelCatalogEntry& entry) { out = model_catalog_entry_json(entry); }

const records::RecordDescription<ModelCatalogEntry>& describe(records::Tag<ModelCatalogEntry>) {
  using R = ModelCatalogEntry;
  static const auto description = records::RecordDescription<R>("ModelCatalogEntry")
                                      .required("value", &R::value)
                                      .required("label", &R::label)
                                      .optional("contextLength", &R::context_length)
                                      .optional("promptPrice", &R::prompt_price)
                                      .optional("completionPrice", &R::completion_price);
  return description;
}

std::optional<std::string> models_url(std::string_view base_url) {
  std::string_view base = trim_white_space(base_url);
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  if (base.empty()) return std::nullopt;
  const std::string lower = ascii_lower(base);
  if (ends_with(lower, "/chat/completions")) {
    base.remove_suffix(17);
  } else if (ends_with(lower, "/responses")) {
    base.remove_suffix(10);
  }
  return std::string(base) + "/models";
}

std::optional<ModelCatalogEntry> read_model_catalog_entry(const Json& entry) {
  const std::string* id_text = text_member(entry, "id");
  if (id_text == nullptr) id_text = text_member(entry, "name");
  if (id_text == nullptr) return std::nullopt;
  ModelCatalogEntry out;
  out.value = trimmed(*id_text);
  if (out.value.empty()) return std::nullopt;

  const std::string* label_text = text_member(entry, "display_name");
  if (label_text == nullptr) label_text = text_member(entry, "name");
  out.label = label_text ? trimmed(*label_text) : std::string();
  if (out.label.empty()) out.label = out.value;

  for (const Json* source : {find_member(entry, "context_length"), find_member(entry, "contextLength"),
                             at_pointer(entry, "/top_provider/context_length"), find_member(entry, "max_input_tokens")}) {
    if (auto length = numeric_value(source)) {
      out.context_length = length;
      break;
    }
  }
  if (auto pricing = read_model_pricing(entry)) {
    out.prompt_price = pricing->first;
    out.completion_price = pricing->second;
  }
  return out;
}

std::vector<ModelCatalogEntry> read_model_catalog(const Json& reply) {
  const Json* entries = find_member(reply, "data");
  if (entries == nullptr || !entries->is_array()) entries = find_member(reply, "models");
  if (entries == nullptr || !entries->is_array()) entries = reply.is_array() ? &reply : nullptr;
  std::vector<ModelCatalogEntry> out;
  if (entries == nullptr) return out;
  for (const Json& entry : *entries) {
    if (auto read = read_model_catalog_entry(entry)) out.push_back(std::move(*read));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const ModelCatalogEntry& a, const ModelCatalogEntry& b) { return a.value < b.value; });
  return out;
}

std::vector<std::string> read_model_owners(const Json& reply) {
  std::set<std::string> owners;
  const Json* data = find_member(reply, "data");
  if (data && data->is_array()) {
    for (const Json& entry : *data) {
      if (const std::string* owner = text_member(entry, "owned_by")) {
        std::string text = trimmed(*owner);
        if (!text.empty()) owners.insert(std::move(text));
      }
    }
  }
  return {owners.begin(), owners.end()};
}

std::optional<double> read_unit_price(const Json* pricing) {
  if (pricing == nullptr) return std::nullopt;
  auto price = numeric_value(at_pointer(*pricing, "/price/USD"));
  auto units = numeric_value(find_member(*pricing, "units"));
  if (!price || !units || !(*units > 0.0)) return std::nullopt;
  return *price / *units;
}

std::optional<ModelPricing> read_model_pricing(const Json& entry) {
  auto prompt = numeric_value(at_pointer(entry, "/pricing/prompt"));
  auto completion = numeric_value(at_pointer(entry, "/pricing/completion"));
  if (prompt && completion) return ModelPricing{*prompt, *completion};
  if (auto tokens = token_pricing(entry)) return tokens;
  std::optional<ModelPricing> cheapest;
  for (const Json* provider : provider_entries(entry)) {
    auto candidate = token_pricing(*provider);
    if (candidate && (!cheapest || *candidate < *cheapest)) cheapest = candidate;
  }
  return cheapest;
}

std::optional<double> read_model_context_length(const Json& description) {
  if (auto length = numeric_value(find_member(description, "context_window"))) return length;
  if (auto length = numeric_value(find_member(description, "max_input_tokens"))) return length;
  std::optional<double> largest;
  for (const Json* provider : provider_entries(description)) {
    auto length = numeric_value(find_member(*provider, "context_window"));
    if (length && (!largest || *length > *largest)) largest = length;
  }
  return largest;
}

bool is_listed_provider_host(std::string_view url, std::string_view host) {
  const std::string wanted = ascii_lower(trim_white_space(host));
  return !wanted.empty() && ascii_lower(url).find(wanted) != std::string::npos;
}

bool is_listed_provider_host(std::string_view url) {
  return is_listed_provider_host(url, provider_endpoints().owner_catalog_host);
}

std::string describe_connection_test_failure(int status, const std::optional<Json>& body) {
  if (body) {
    for (const char* pointer : {"/error/message", "/message", "/error"}) {
      const Json* value = at_pointer(*body, pointer);
      if (value && value->is_string()) {
        std::string text = trimmed(value->get_ref<const std::string&>());
        if (!text.empty()) return text;
      }
    }
  }
  return "Provider rejected the connection test (" + std::to_string(status) + " " +
         std::string(http::http_reason_phrase(status)) + ").";
}

std::map<std::string, Json> owner_catalog_lookup(const std::vector<Json>& answers) {
  std::map<std::string, Json> lookup;
  for (const Json& answer : answers) {
    const Json* entries = answer.is_array() ? &answer : find_member(answer, "data");
    if (entries == nullptr || !entries->is_array()) continue;
    for (const Json& entry : *entries) {
      if (const std::string* slug = text_member(entry, "slug")) {
        std::string key = trimmed(*slug);
        if (!key.empty()) lookup[key] = entry;
      }
      const Json* aliases = find_member(entry, "aliases");
      if (aliases == nullptr || !aliases->is_array()) continue;
      for (const Json& alias : *aliases) {
        if (!alias.is_string()) continue;
        std::string key = trimmed(alias.get_ref<const std::string&>());
        if (!key.empty()) lookup.emplace(std::move(key), entry);
      }
    }
  }
  return lookup;
}

void complete_from_owner_catalogs(std::vector<ModelCatalogEntry>& entries,
                                  const std::map<std::string, Json>& lookup) {
  for (ModelCatalogEntry& entry : entries) {
    auto found = lookup.find(entry.value);
    if (found == lookup.end()) continue;
    const Json& description = found->second;
    if (auto pricing = read_model_pricing(description)) {
      entry.prompt_price = pricing->first;
      entry.completion_price = pricing->second;
    }
    if (!entry.context_length) entry.context_length = read_model_context_length(description);
    if (const std::string* name = text_member(description, "name")) {
      std::string label = trimmed(*name);
      if (!label.empty()) entry.label = std::move(label);
    }
  }
}

}  // namespace quorvex::llm
