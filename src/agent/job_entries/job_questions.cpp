#include "agent/job_entries/job_questions.h"

#include <optional>
#include <utility>

#include "records/loose_readers.h"
#include "support/json.h"

namespace quorvex::tools {
namespace {

// A job's two keys as present: none when absent, else the value as it is.
struct JobQuestionKeys {
  std::optional<Json> question;
  std::optional<Json> query;
};

const records::RecordDescription<JobQuestionKeys>& describe(records::Tag<JobQuestionKeys>) {
  using R = JobQuestionKeys;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("JobQuestionKeys")
          .field("question", &R::question, Presence::kDefaulted, records::read_value_when_present)
          .field("query", &R::query, Presence::kDefaulted, records::read_value_when_present);
  return description;
}

records::ReadStatus read_job_entry_questions(records::Deserializer& from, std::vector<std::string>& out) {
  std::vector<JobQuestionKeys> jobs;
  RECORDS_TRY(records::read_records_of_list<JobQuestionKeys>(from, jobs));
  out.clear();
  for (JobQuestionKeys& job : jobs) {
    std::optional<Json>& asked = job.question ? job.question : job.query;
    if (asked && asked->is_string()) out.push_back(std::move(asked->get_ref<std::string&>()));
  }
  return {};
}

}  // namespace

const records::RecordDescription<JobQuestions>& describe(records::Tag<JobQuestions>) {
  static const auto description = records::RecordDescription<JobQuestions>("JobQuestions")
                                      .field("jobs", &JobQuestions::questions, records::Presence::kDefaulted,
                                             read_job_entry_questions);
  return description;
}

}  // namespace quorvex::tools
