#include "glimmerod/deposit_result.h"

#include <algorithm>
#include <system_error>

#include "glimmerod/deposit_layout.h"
#include "records/codec.h"
#include "support/text.h"

namespace quorvex::glimmerod {
namespace fs = std::filesystem;

Result<std::vector<std::string>> list_glimmerod_deposit(const fs::path& folder) {
  const auto failed = [](const std::error_code& error) {
    return Err("glimmerod.analyze: list deposit: " + error.message());
  };
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return failed(error);
  std::vector<std::string> names;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return failed(error);
    const fs::file_status status = it->symlink_status(error);
    if (error) return failed(error);
    if (!fs::is_regular_file(status)) continue;
    std::string name = it->path().filename().native();
    if (is_valid_utf8(name)) names.push_back(std::move(name));
  }
  if (error) return failed(error);
  std::sort(names.begin(), names.end());
  return names;
}

std::size_t count_file_reports(const std::vector<std::string>& files) {
  return static_cast<std::size_t>(std::count_if(files.begin(), files.end(), [](const std::string& name) {
    return name != kOverviewFileName && name != kIndexFileName;
  }));
}

const records::RecordDescription<GlimmerodAnalysisResult>& describe(records::Tag<GlimmerodAnalysisResult>) {
  using R = GlimmerodAnalysisResult;
  static const auto description = records::RecordDescription<R>("GlimmerodAnalysisResult")
                                      .required("kind", &R::kind)
                                      .required("path", &R::path)
                                      .required("folder", &R::folder)
                                      .required("overviewPath", &R::overview_path)
                                      .required("indexPath", &R::index_path)
                                      .required("overviewContent", &R::overview_content)
                                      .required("files", &R::files)
                                      .required("fileCount", &R::file_count)
                                      .required("status", &R::status)
                                      .required("summary", &R::summary)
                                      .required("receipt", &R::receipt);
  return description;
}

GlimmerodAnalyzeOutcome glimmerod_outcome(std::string overview, const std::vector<std::string>& files,
                                          const std::optional<std::string>& human_view_url) {
  const std::string folder(kDepositFolderName);
  const std::string overview_path = folder + "/" + std::string(kOverviewFileName);
  const std::string index_path = folder + "/" + std::string(kIndexFileName);
  const std::size_t reports = count_file_reports(files);
  std::string receipt = "glimmerod.analyze ok.\nFolder: " + folder + "/\nOverview: " + overview_path +
                        "\nIndex: " + index_path + "\nPer-file reports: " + std::to_string(reports);
  if (human_view_url) receipt += "\nHuman HTML view: " + *human_view_url;

  GlimmerodAnalysisResult result;
  result.path = overview_path;
  result.folder = folder;
  result.overview_path = overview_path;
  result.index_path = index_path;
  result.overview_content = overview;
  result.files = files;
  result.file_count = reports;
  result.summary = "Architectural blueprints deposited under " + folder + "/ (overview + index + " +
                   std::to_string(reports) + " per-file reports).";
  result.receipt = std::move(receipt);
  return GlimmerodAnalyzeOutcome{std::move(overview), std::move(result)};
}

}  // namespace quorvex::glimmerod
