#include "app/dialog_answers.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "support/diag.h"

namespace quorvex::app {
namespace {

struct AnswerFile {
  std::filesystem::path file;
  std::mutex mutex;
  std::size_t taken = 0;  // lines answered so far
};

std::optional<std::filesystem::path> next_answer(AnswerFile& answers) {
  std::lock_guard<std::mutex> lock(answers.mutex);
  std::ifstream in(answers.file);
  std::string line;
  for (std::size_t index = 0; std::getline(in, line); ++index) {
    if (index < answers.taken) continue;
    ++answers.taken;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::filesystem::path chosen(line);
    if (line.empty() || !chosen.is_absolute()) return std::nullopt;
    return chosen;
  }
  diag::line(diag::kDesktop, "dialog answered as cancelled: no answer left in " + answers.file.string());
  return std::nullopt;
}

}  // namespace

DialogAnswerSource dialog_answers_from_file(std::filesystem::path file) {
  auto answers = std::make_shared<AnswerFile>();
  answers->file = std::move(file);
  return [answers](const shell::DialogOptions&) { return next_answer(*answers); };
}

}  // namespace quorvex::app
