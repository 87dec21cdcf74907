#include "agent/tools/edit/edit_result_texts.h"

#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/edit/file_checks.h"
#include "agent/tools/shared/change_summary/text_fragment_lists.h"
#include "records/loose_readers.h"
#include "support/text.h"
#include "terminal/host_toolchain_report.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kPartSeparator = "\n\n";

// One change entry as far as its kind goes: the text when it is one.
struct ChangeKind {
  std::optional<std::string> kind;
};

const records::RecordDescription<ChangeKind>& describe(records::Tag<ChangeKind>) {
  static const auto description = records::RecordDescription<ChangeKind>("ChangeKind")
                                      .field("kind", &ChangeKind::kind, records::Presence::kDefaulted,
                                             records::read_text_when_text);
  return description;
}

// Whether a list is not empty and each of its items an object whose kind is "create".
class EveryCreateVisitor final : public records::CompoundVisitor {
 public:
  explicit EveryCreateVisitor(bool& out) : out_(out) {}
  records::ReadStatus visit_map(records::MapAccess&) override { return {}; }
  records::ReadStatus visit_seq(records::SeqAccess& seq) override {
    bool any = false;
    bool every = true;
    for (;;) {
      records::Deserializer* element = nullptr;
      bool has_element = false;
      RECORDS_TRY(seq.next_element(element, has_element));
      if (!has_element) break;
      any = true;
      records::Scalar found;
      RECORDS_TRY(element->scalar(found));
      if (found.kind == records::Scalar::Kind::kObject) {
        ChangeKind change;
        RECORDS_TRY(records::Codec<ChangeKind>::read(*element, change));
        every = every && change.kind == "create";
      } else {
        every = false;
        if (found.kind == records::Scalar::Kind::kArray) RECORDS_TRY(element->skip());
      }
    }
    out_ = any && every;
    return {};
  }

 private:
  bool& out_;
};

records::ReadStatus read_every_change_creates(records::Deserializer& from, bool& out) {
  out = false;
  records::Scalar found;
  RECORDS_TRY(from.scalar(found));
  if (found.kind == records::Scalar::Kind::kObject) return from.skip();
  if (found.kind != records::Scalar::Kind::kArray) return {};
  EveryCreateVisitor visitor(out);
  return from.compound(records::Deserializer::Accept::kSeq, "a sequence", visitor);
}

std::string failure_lines(const std::vector<ApplyFailureText>& failures) {
  std::vector<std::string> lines;
  for (const ApplyFailureText& failure : failures) {
    std::string line = failure.message;
    if (line.empty()) line = join_texts(collect_present_texts({failure.code, failure.path}), " | ");
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return join_texts(lines, kPartSeparator);
}

}  // namespace

const records::RecordDescription<ApplyFailureText>& describe(records::Tag<ApplyFailureText>) {
  using R = ApplyFailureText;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("ApplyFailureText")
          .field("message", &R::message, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("code", &R::code, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("path", &R::path, Presence::kDefaulted, read_trimmed_text_or_empty);
  return description;
}

const records::RecordDescription<EditResultTexts>& describe(records::Tag<EditResultTexts>) {
  using R = EditResultTexts;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("EditResultTexts")
          .field("completedChanges", &R::every_change_creates, Presence::kDefaulted, read_every_change_creates)
          .field("applyFailures", &R::apply_failures, Presence::kDefaulted,
                 records::read_records_of_list<ApplyFailureText>)
          .field("architectureFileChecks", &R::file_checks, Presence::kDefaulted,
                 records::read_records_of_list<StoredFileCheck>)
          .field("architectureToolchains", &R::toolchains, Presence::kDefaulted,
                 records::read_records_of_list<StoredToolchain>);
  return description;
}

std::string edit_change_kind(const EditResultTexts& result) {
  return result.every_change_creates ? "create" : "edit";
}

std::string render_edit_extras(const EditResultTexts& result) {
  return join_texts(collect_trimmed_texts({failure_lines(result.apply_failures),
                                           render_architecture_check(file_check_records(result.file_checks)),
                                           terminal::render_host_toolchain_block(toolchain_records(result.toolchains))}),
                    kPartSeparator);
}

std::string edit_result_header(std::string_view file_text, std::string_view change_kind,
                               std::string_view extras) {
  const std::string_view file = trim_white_space(file_text);
  const std::string_view notes = trim_white_space(extras);
  if (file.empty()) return std::string(notes);
  std::string text = change_kind == "create" ? "Created Successfully. Full file represented below."
                                             : "Edited Successfully. Full file represented below.";
  text += kPartSeparator;
  text += file;
  if (!notes.empty()) {
    text += kPartSeparator;
    text += notes;
  }
  return text;
}

}  // namespace quorvex::tools
