#pragma once
// The provider keys the window's LLM settings hold (the OpenRouter key, one key per custom endpoint),
// kept outside the page's storage in `provider-keys.json` of a private folder of the data folder: a
// JSON object from key name to value, two-space indented.
//
// The values are the user's secrets. The file is written atomically with mode 0600 in a folder of
// mode 0700 (both enforced on every save); no value is written to a log or put into an error text (a
// file that does not parse reads as holding nothing, since its parse error would quote it). The
// values go back only to the window that asks, which sends each one to its own provider.
// Operations block on the file: call them on the blocking pool. One store object serialises its
// callers.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "support/result.h"

namespace quorvex::llm {

using ProviderKeys = std::map<std::string, std::string>;  // key name -> value

inline constexpr const char* kProviderKeyNameRequired = "A key name is required.";

class ProviderKeyStore {
 public:
  // `folder`: the private folder that holds the file.
  explicit ProviderKeyStore(std::filesystem::path folder)
      : folder_(std::move(folder)), file_(folder_ / "provider-keys.json") {}

  const std::filesystem::path& file() const { return file_; }

  // Every stored key; empty when the file is missing or does not parse.
  Result<ProviderKeys> load();
  // Stores `value` under the trimmed name; an empty value removes the name. kProviderKeyNameRequired
  // for a blank name.
  Status put(std::string_view name, const std::string& value);

 private:
  Result<ProviderKeys> load_locked();
  Status save_locked(const ProviderKeys& keys);

  std::filesystem::path folder_;
  std::filesystem::path file_;
  std::mutex mutex_;
};

}  // namespace quorvex::llm
