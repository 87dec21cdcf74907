#pragma once
// Fetching an OpenAI-compatible endpoint's model listing (blocking: run it on the blocking pool).
//
// The API key is sent only as the bearer credential of these requests; it is never kept, logged
// or put into an error text (a provider's text quoting it back is masked). A listing is read whole
// up to kMaxProviderReplyBytes, an error body up to kMaxProviderErrorBodyBytes; past that the
// transfer ends with an error naming the limit.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/model_list.h"
#include "support/result.h"

namespace quorvex::llm {

struct ModelListQuery {
  std::optional<std::string> endpoint;         // the chat-completions endpoint the user configured
  std::optional<std::string> api_key;
  std::optional<std::string> models_endpoint;  // an explicit listing URL, used as given
};

// The explicit listing URL without trailing "/", else models_url() of the endpoint; none when
// neither gives one.
std::optional<std::string> model_list_url(const ModelListQuery& query);

// "OpenAI-compatible endpoint did not respond within <seconds>s."
std::string model_list_start_timeout_message(std::chrono::seconds waited);

struct ModelListFetchOptions {
  // Time allowed until the response head arrives; the body is not bounded.
  std::chrono::milliseconds start_timeout{20'000};
  // The provider whose listings are completed from its owner catalogues; empty: none.
  std::string owner_catalog_host;
};

// The options of a query: the endpoint's start time-out and the configured catalogue host.
ModelListFetchOptions model_list_fetch_options(const ModelListQuery& query);

// Lists the models; an empty list when no URL can be formed (nothing is sent).
Result<std::vector<ModelCatalogEntry>> fetch_model_catalog(const ModelListQuery& query,
                                                           const ModelListFetchOptions& options);
Result<std::vector<ModelCatalogEntry>> fetch_model_catalog(const ModelListQuery& query);

}  // namespace quorvex::llm
