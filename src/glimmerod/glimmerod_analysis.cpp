#include "glimmerod/glimmerod_analysis.h"

#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "glimmerod/analyze_reply.h"
#include "glimmerod/blueprint_unpack.h"
#include "glimmerod/service_address.h"
#include "glimmerod/upload_pack.h"
#include "http/http_client.h"
#include "http/http_form.h"
#include "http/http_status.h"
#include "support/files.h"
#include "support/private_files.h"
#include "support/text.h"

namespace quorvex::glimmerod {
namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kExchangeTimeout{240};
constexpr std::size_t kPreviewCharacters = 400;
constexpr std::size_t kErrorBodyBytes = std::size_t{64} << 10;

// Removes the analysis' scratch folder, and whatever is left in it, when the analysis ends.
class ScratchFolder {
 public:
  static Result<std::unique_ptr<ScratchFolder>> make(const fs::path& parent) {
    if (Status made = ensure_private_folder(parent); !made.ok()) {
      return Err("glimmerod.analyze: scratch folder: " + made.error());
    }
    std::string pattern = (parent / "analysis-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      return Err("glimmerod.analyze: scratch folder: " +
                 std::error_code(errno, std::generic_category()).message());
    }
    return std::unique_ptr<ScratchFolder>(new ScratchFolder(pattern));
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  explicit ScratchFolder(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

// One lock per workspace root, held while a deposit folder is replaced and filled.
std::shared_ptr<std::mutex> deposit_lock(const fs::path& root) {
  static std::mutex guard;
  static std::map<std::string, std::weak_ptr<std::mutex>> locks;
  std::lock_guard lock(guard);
  std::weak_ptr<std::mutex>& slot = locks[root.string()];
  std::shared_ptr<std::mutex> held = slot.lock();
  if (!held) {
    held = std::make_shared<std::mutex>();
    slot = held;
  }
  return held;
}

Result<std::string> read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Err(std::error_code(errno, std::generic_category()).message());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Err("read failed");
  return bytes;
}

// The first `count` characters (code points) of UTF-8 text.
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (seen == count) break;
    ++seen;
  }
  return std::string(text.substr(0, at));
}

std::string status_text(int status) {
  return std::to_string(status) + " " + std::string(http::http_reason_phrase(status));
}

bool is_success(int status) { return status >= 200 && status <= 299; }

Result<std::string> upload(const std::string& url, const std::string& token, std::string archive,
                           const GlimmerodAnalysisRequest& request) {
  http::HttpRequest post;
  post.method = "POST";
  post.url = url;
  post.headers.push_back({"Authorization", "Bearer " + token});
  post.timeout = kExchangeTimeout;
  // A redirect could carry the workspace elsewhere: the analyze address is used as checked.
  post.follow_redirects = false;
  post.cancel = request.cancel;
  std::vector<http::HttpFormPart> parts;
  parts.push_back(http::HttpFormPart{"file", "repo.zip", "application/zip", std::move(archive)});
  http::HttpOutcome outcome = http::perform_form(post, std::move(parts));
  if (!outcome.ok()) {
    const http::HttpFailure& failure = *outcome.failure;
    if (failure.kind == http::HttpFailureKind::cancelled) return Err("cancelled");
    if (failure.kind == http::HttpFailureKind::too_large || failure.kind == http::HttpFailureKind::body) {
      return Err("glimmerod.analyze: read response: " + failure.text);
    }
    return Err("glimmerod.analyze: POST /analyze failed: " + failure.text);
  }
  const std::string reply = to_valid_utf8(outcome.response.body);
  if (!is_success(outcome.response.status)) {
    return Err("glimmerod.analyze: /analyze returned " + status_text(outcome.response.status) + ": " +
               first_characters(reply, kPreviewCharacters));
  }
  return reply;
}

Result<std::string> download(const std::string& url, const GlimmerodAnalysisRequest& request) {
  http::HttpRequest get;
  get.url = url;
  get.timeout = kExchangeTimeout;
  get.max_body_bytes = request.limits.blueprints_archive_bytes;
  get.max_error_body_bytes = kErrorBodyBytes;
  get.cancel = request.cancel;
  http::HttpOutcome outcome = http::HttpClient().perform(get);
  if (!outcome.ok()) {
    const http::HttpFailure& failure = *outcome.failure;
    if (failure.kind == http::HttpFailureKind::cancelled) return Err("cancelled");
    if (failure.kind == http::HttpFailureKind::too_large && is_success(outcome.response.status)) {
      return Err("glimmerod.analyze: the blueprint zip is too large: it exceeds " +
                 http::byte_count_text(request.limits.blueprints_archive_bytes));
    }
    if (failure.kind == http::HttpFailureKind::body || failure.kind == http::HttpFailureKind::too_large) {
      return Err("glimmerod.analyze: read blueprint zip body: " + failure.text);
    }
    return Err("glimmerod.analyze: download blueprint zip: " + failure.text);
  }
  if (!is_success(outcome.response.status)) {
    return Err("glimmerod.analyze: blueprint zip download returned " + status_text(outcome.response.status));
  }
  return std::move(outcome.response.body);
}

// Replaces the deposit folder with the archive's files, completes OVERVIEW.md
// and INDEX.md and reports the deposit.
Result<GlimmerodAnalyzeOutcome> deposit(const fs::path& root, const fs::path& blueprints,
                                        const AnalyzeReply& reply, const GlimmerodLimits& limits) {
  const fs::path folder = root / kDepositFolderName;
  std::error_code error;
  if (fs::exists(fs::symlink_status(folder, error))) {
    fs::remove_all(folder, error);
    if (error) return Err("glimmerod.analyze: clear deposit dir: " + error.message());
  }
  fs::create_directories(folder, error);
  if (error) return Err("glimmerod.analyze: create deposit dir: " + error.message());
  if (auto unpacked = read_glimmerod_blueprints(blueprints, folder, limits.blueprint_files_bytes);
      !unpacked.ok()) {
    return Err(unpacked);
  }
  fs::remove(blueprints, error);
  fs::remove(root / kSingleBlueprintFileName, error);

  const fs::path overview_file = folder / kOverviewFileName;
  std::string overview;
  if (fs::is_regular_file(fs::symlink_status(overview_file, error))) {
    auto text = read_text_file(overview_file);
    if (text.ok()) overview = std::move(text).value();
  }
  if (trim_white_space(overview).empty()) overview = reply.overview;
  if (trim_white_space(overview).empty()) return Err("glimmerod.analyze: empty overview after deposit.");
  overview = strip_deposit_section(overview);
  if (auto wrote = write_file_atomic(overview_file, overview); !wrote.ok()) {
    return Err("glimmerod.analyze: write OVERVIEW.md: " + wrote.error());
  }
  const fs::path index_file = folder / kIndexFileName;
  if (!fs::is_regular_file(fs::symlink_status(index_file, error))) {
    if (auto wrote = write_file_atomic(index_file, kIndexPlaceholder); !wrote.ok()) {
      return Err("glimmerod.analyze: write INDEX.md: " + wrote.error());
    }
  }
  auto files = list_glimmerod_deposit(folder);
  if (!files.ok()) return Err(files);
  return glimmerod_outcome(std::move(overview), *files, reply.human_view_url);
}

}  // namespace

Result<GlimmerodAnalyzeOutcome> analyze_workspace(const GlimmerodAnalysisRequest& request) {
  // Everything that can be refused is refused before a file is packed or a connection made.
  auto service = glimmerod_service_from(request.service_address);
  if (!service.ok()) return Err(service);
  const std::string token = request.token ? trimmed(*request.token) : std::string();
  if (token.empty()) {
    return Err("glimmerod.analyze: missing Quorvex analyze token. Cloud mint failed or was skipped.");
  }
  std::string analyze_url = request.analyze_url ? trimmed(*request.analyze_url) : std::string();
  if (analyze_url.empty()) analyze_url = default_analyze_url(*service);
  if (auto checked = check_analyze_url(*service, analyze_url); !checked.ok()) return Err(checked);

  std::error_code error;
  const fs::path root = fs::canonical(request.workspace_root, error);
  if (error) return Err("glimmerod.analyze: workspace root: " + error.message());
  if (!fs::is_directory(root, error)) {
    return Err("glimmerod.analyze: workspace root: " +
               std::make_error_code(std::errc::not_a_directory).message());
  }

  auto scratch = ScratchFolder::make(request.scratch_parent);
  if (!scratch.ok()) return Err(scratch);
  const fs::path upload_archive = (*scratch)->path() / kUploadArchiveName;
  const fs::path blueprints_archive = (*scratch)->path() / kBlueprintsArchiveName;

  if (auto packed = pack_glimmerod_upload(root, upload_archive, request.limits.upload_bytes, request.withheld);
      !packed.ok()) {
    return Err(packed);
  }
  auto archive = read_bytes(upload_archive);
  if (!archive.ok()) return Err("glimmerod.analyze: read zip: " + archive.error());
  fs::remove(upload_archive, error);

  auto reply_text = upload(analyze_url, token, std::move(archive).value(), request);
  if (!reply_text.ok()) return Err(reply_text);
  const AnalyzeReply reply = split_glimmerod_reply(*reply_text);
  if (!reply.blueprint_zip_url) {
    return Err("glimmerod.analyze: response missing Blueprint zip URL. Preview: " +
               first_characters(*reply_text, kPreviewCharacters));
  }
  const std::string& blueprint_url = *reply.blueprint_zip_url;
  if (!blueprint_url.starts_with("https://") && !blueprint_url.starts_with("http://")) {
    return Err("glimmerod.analyze: refused non-http blueprint zip URL");
  }
  auto blueprints = download(blueprint_url, request);
  if (!blueprints.ok()) return Err(blueprints);
  if (auto wrote = write_file_atomic(blueprints_archive, *blueprints); !wrote.ok()) {
    return Err("glimmerod.analyze: write blueprint zip: " + wrote.error());
  }
  blueprints = std::string();

  const std::shared_ptr<std::mutex> lock = deposit_lock(root);
  std::lock_guard hold(*lock);
  return deposit(root, blueprints_archive, reply, request.limits);
}

runtime::Task<Result<GlimmerodAnalyzeOutcome>> run_glimmerod_analysis(runtime::Runtime& runtime,
                                                                      GlimmerodAnalysisRequest request) {
  auto job = [request = std::move(request)] { return analyze_workspace(request); };
  co_return co_await runtime.run_blocking(std::move(job));
}

}  // namespace quorvex::glimmerod
