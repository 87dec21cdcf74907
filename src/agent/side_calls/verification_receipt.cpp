#include "agent/side_calls/verification_receipt.h"

#include <utility>

#include "records/record_json.h"

namespace quorvex::gates {

std::vector<VerificationReceipt> verification_receipt_list(VerificationReceipts receipts) {
  std::vector<VerificationReceipt> listed;
  if (receipts.build) listed.emplace_back(std::move(*receipts.build));
  if (receipts.render) listed.emplace_back(std::move(*receipts.render));
  return listed;
}

}  // namespace quorvex::gates

namespace quorvex::records {

ReadStatus Codec<gates::VerificationReceipt>::read(Deserializer& from, gates::VerificationReceipt& out) {
  Json value;
  RECORDS_TRY(from.any(value));
  if (auto build = read_from_value<gates::BuildCheckReceipt>(value); build.ok()) {
    out = std::move(build).value();
    return {};
  }
  if (auto render = read_from_value<gates::RenderCheckReceipt>(value); render.ok()) {
    out = std::move(render).value();
    return {};
  }
  return from.locate(invalid_value(describe_json(value), "a build or render check receipt"));
}

void Codec<gates::VerificationReceipt>::write(JsonWriter& writer, const gates::VerificationReceipt& value) {
  std::visit([&writer](const auto& receipt) { Codec<std::decay_t<decltype(receipt)>>::write(writer, receipt); }, value);
}

Json Codec<gates::VerificationReceipt>::to_value(const gates::VerificationReceipt& value) {
  return std::visit([](const auto& receipt) { return Codec<std::decay_t<decltype(receipt)>>::to_value(receipt); },
                    value);
}

}  // namespace quorvex::records
