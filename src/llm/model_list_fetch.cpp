#include "llm/model_list_fetch.h"

#include <future>
#include <utility>

#include "http/http_client.h"
#include "llm/provider_errors.h"
#include "llm/provider_reply_limits.h"
#include "llm/provider_settings.h"
#include "support/text.h"

namespace quorvex::llm {
namespace {

http::HttpRequest listing_request(std::string url, const std::optional<std::string>& api_key) {
  http::HttpRequest request;
  request.method = "GET";
  request.url = std::move(url);
  request.headers.push_back({"Accept", "application/json"});
  request.max_body_bytes = kMaxProviderReplyBytes;
  request.max_error_body_bytes = kMaxProviderErrorBodyBytes;
  const std::string key = trimmed(api_key.value_or(""));
  if (!key.empty()) request.headers.push_back({"Authorization", "Bearer " + key});
  return request;
}

std::optional<Json> parse_body(const std::string& body) {
  Result<Json> parsed = parse_json(body);
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed).value();
}

// Every owner's catalogue, fetched at once; failures and non-JSON answers are skipped.
std::vector<Json> fetch_owner_catalogs(const std::string& url, const std::vector<std::string>& owners,
                                       const std::optional<std::string>& api_key) {
  std::string_view base = url;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  std::vector<std::future<std::optional<Json>>> pending;
  pending.reserve(owners.size());
  for (const std::string& owner : owners) {
    http::HttpRequest request = listing_request(std::string(base) + "/authors/" + owner, api_key);
    pending.push_back(std::async(std::launch::async, [request = std::move(request)]() -> std::optional<Json> {
      http::HttpOutcome outcome = http::HttpClient().perform(request);
      if (!outcome.ok()) return std::nullopt;
      return parse_body(outcome.response.body);
    }));
  }
  std::vector<Json> answers;
  for (auto& answer : pending) {
    if (auto json = answer.get()) answers.push_back(std::move(*json));
  }
  return answers;
}

bool has_prices(const std::vector<ModelCatalogEntry>& entries) {
  for (const ModelCatalogEntry& entry : entries) {
    if (entry.prompt_price && entry.completion_price) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> model_list_url(const ModelListQuery& query) {
  if (query.models_endpoint) {
    std::string_view explicit_url = trim_white_space(*query.models_endpoint);
    while (!explicit_url.empty() && explicit_url.back() == '/') explicit_url.remove_suffix(1);
    if (!explicit_url.empty()) return std::string(explicit_url);
  }
  if (!query.endpoint) return std::nullopt;
  return models_url(*query.endpoint);
}

std::string model_list_start_timeout_message(std::chrono::seconds waited) {
  return "OpenAI-compatible endpoint did not respond within " + std::to_string(waited.count()) + "s.";
}

ModelListFetchOptions model_list_fetch_options(const ModelListQuery& query) {
  ModelListFetchOptions options;
  options.start_timeout = provider_start_timeout_secs(query.endpoint);
  options.owner_catalog_host = provider_endpoints().owner_catalog_host;
  return options;
}

namespace {

Result<std::vector<ModelCatalogEntry>> fetch_model_catalog_unmasked(const ModelListQuery& query,
                                                                    const ModelListFetchOptions& options) {
  const std::optional<std::string> url = model_list_url(query);
  if (!url) return std::vector<ModelCatalogEntry>{};

  http::HttpRequest request = listing_request(*url, query.api_key);
  // The start time-out alone bounds the wait for the head, connection set-up included.
  request.connect_timeout = std::chrono::milliseconds(0);
  request.head_timeout = options.start_timeout;
  bool head_arrived = false;
  request.on_head = [&head_arrived](const http::HttpResponse&) {
    head_arrived = true;
    return true;
  };
  http::HttpOutcome outcome = http::HttpClient().perform(request);
  const http::HttpResponse& response = outcome.response;
  if (!outcome.ok()) {
    if (outcome.failure->kind == http::HttpFailureKind::timeout && !head_arrived) {
      return Err(model_list_start_timeout_message(
          std::chrono::duration_cast<std::chrono::seconds>(options.start_timeout)));
    }
    const bool refused = response.status < 200 || response.status > 299;
    if (outcome.failure->kind == http::HttpFailureKind::too_large && refused) {
      // A refusal whose text runs past its limit: its status still says what happened.
      return Err(describe_connection_test_failure(response.status, std::nullopt) +
                 " Its error body exceeds the limit of " + http::byte_count_text(kMaxProviderErrorBodyBytes) + ".");
    }
    return Err(describe_provider_request_error(*outcome.failure));
  }

  std::optional<Json> body = parse_body(response.body);
  if (response.status < 200 || response.status > 299) {
    return Err(describe_connection_test_failure(response.status, body));
  }
  if (!body) return Err("Provider returned a non-JSON model catalog.");

  std::vector<ModelCatalogEntry> entries = read_model_catalog(*body);
  if (is_listed_provider_host(*url, options.owner_catalog_host) && !has_prices(entries)) {
    const std::vector<std::string> owners = read_model_owners(*body);
    if (!owners.empty()) {
      complete_from_owner_catalogs(entries, owner_catalog_lookup(fetch_owner_catalogs(*url, owners, query.api_key)));
    }
  }
  return entries;
}

}  // namespace

Result<std::vector<ModelCatalogEntry>> fetch_model_catalog(const ModelListQuery& query,
                                                           const ModelListFetchOptions& options) {
  Result<std::vector<ModelCatalogEntry>> listed = fetch_model_catalog_unmasked(query, options);
  if (!listed.ok()) return Err(mask_request_credentials(listed.error(), query.api_key.value_or("")));
  return listed;
}

Result<std::vector<ModelCatalogEntry>> fetch_model_catalog(const ModelListQuery& query) {
  return fetch_model_catalog(query, model_list_fetch_options(query));
}

}  // namespace quorvex::llm
