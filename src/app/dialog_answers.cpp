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
  std::size_t taken = 0;  // lines answered so far, by this run and the ones before it on the file
};

// Beside the answers: how many of its lines the runs of the app on it have taken, so a restarted
// app goes on with the next answer rather than taking the spent ones again.
std::filesystem::path taken_file(const std::filesystem::path& file) {
  std::filesystem::path side = file;
  side += ".taken";
  return side;
}

std::size_t line_count(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::size_t count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

// The lines taken before this run; none when the file was emptied since (a fresh list of answers).
std::size_t taken_before(const std::filesystem::path& file) {
  std::ifstream in(taken_file(file));
  std::size_t taken = 0;
  if (!(in >> taken)) return 0;
  return taken <= line_count(file) ? taken : 0;
}

void keep_taken(const AnswerFile& answers) {
  std::ofstream(taken_file(answers.file), std::ios::trunc) << answers.taken << '\n';
}

std::optional<std::filesystem::path> next_answer(AnswerFile& answers) {
  std::lock_guard<std::mutex> lock(answers.mutex);
  std::ifstream in(answers.file);
  std::string line;
  for (std::size_t index = 0; std::getline(in, line); ++index) {
    if (index < answers.taken) continue;
    ++answers.taken;
    keep_taken(answers);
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
  answers->taken = taken_before(answers->file);
  return [answers](const shell::DialogOptions&) { return next_answer(*answers); };
}

}  // namespace quorvex::app
