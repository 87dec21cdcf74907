#include "records/stored/verification_receipts.h"

#include <utility>

#include "records/record_json.h"

namespace quorvex::records {

const RecordDescription<BuildCheckReceipt>& describe(Tag<BuildCheckReceipt>) {
  using R = BuildCheckReceipt;
  static const auto description = RecordDescription<R>("BuildCheckReceipt")
                                      .required("kind", &R::kind)
                                      .required("status", &R::status)
                                      .required("command", &R::command)
                                      .required("label", &R::label)
                                      .required("ecosystem", &R::ecosystem)
                                      .required("cwd", &R::cwd)
                                      .optional("exitCode", &R::exit_code)
                                      .omit_when_absent()
                                      .required("summary", &R::summary)
                                      .required("detail", &R::detail)
                                      .optional("text", &R::text)
                                      .omit_when_absent();
  return description;
}

const RecordDescription<ReceiptConsoleEntry>& describe(Tag<ReceiptConsoleEntry>) {
  using R = ReceiptConsoleEntry;
  static const auto description = RecordDescription<R>("ReceiptConsoleEntry")
                                      .required("source", &R::source)
                                      .required("text", &R::text)
                                      .optional("url", &R::url)
                                      .omit_when_absent()
                                      .optional("lineNumber", &R::line_number)
                                      .omit_when_absent()
                                      .optional("columnNumber", &R::column_number)
                                      .omit_when_absent();
  return description;
}

const RecordDescription<RenderCheckReceipt>& describe(Tag<RenderCheckReceipt>) {
  using R = RenderCheckReceipt;
  static const auto description = RecordDescription<R>("RenderCheckReceipt")
                                      .required("kind", &R::kind)
                                      .required("status", &R::status)
                                      .required("url", &R::url)
                                      .optional("title", &R::title)
                                      .omit_when_absent()
                                      .required("label", &R::label)
                                      .required("ecosystem", &R::ecosystem)
                                      .required("cwd", &R::cwd)
                                      .required("previewCommand", &R::preview_command)
                                      .optional("uncaughtExceptions", &R::uncaught_exceptions)
                                      .omit_when_absent()
                                      .optional("durationMs", &R::duration_ms)
                                      .omit_when_absent()
                                      .required("loadPhase", &R::load_phase)
                                      .optional("provider", &R::provider)
                                      .omit_when_absent()
                                      .required("summary", &R::summary)
                                      .required("detail", &R::detail);
  return description;
}

ReadStatus Codec<VerificationReceipt>::read(Deserializer& from, VerificationReceipt& out) {
  Json value;
  RECORDS_TRY(from.any(value));
  if (auto build = read_from_value<BuildCheckReceipt>(value); build.ok()) {
    out = std::move(build).value();
    return {};
  }
  if (auto render = read_from_value<RenderCheckReceipt>(value); render.ok()) {
    out = std::move(render).value();
    return {};
  }
  return from.locate(invalid_value(describe_json(value), "a build or render check receipt"));
}

void Codec<VerificationReceipt>::write(JsonWriter& writer, const VerificationReceipt& value) {
  std::visit([&writer](const auto& receipt) { Codec<std::decay_t<decltype(receipt)>>::write(writer, receipt); }, value);
}

Json Codec<VerificationReceipt>::to_value(const VerificationReceipt& value) {
  return std::visit([](const auto& receipt) { return Codec<std::decay_t<decltype(receipt)>>::to_value(receipt); },
                    value);
}

}  // namespace quorvex::records
