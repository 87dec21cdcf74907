#pragma once
// One receipt of a turn's automatic verification as the turn receipt lists it under
// `verificationReceipts`: a build check's or a render check's, each written as its own record and told
// apart by its kind word. A value is read as the first of the two records it is.
//
//   std::vector<VerificationReceipt> listed = verification_receipt_list(std::move(checked));

#include <variant>
#include <vector>

#include "agent/side_calls/automatic_verification.h"
#include "agent/side_calls/render_check_receipt.h"
#include "records/codec.h"
#include "records/one_of_schema.h"

namespace quorvex::gates {

using VerificationReceipt = std::variant<BuildCheckReceipt, RenderCheckReceipt>;

// The checks' receipts in the order they ran: the build check's, then the render check's.
std::vector<VerificationReceipt> verification_receipt_list(VerificationReceipts receipts);

}  // namespace quorvex::gates

namespace quorvex::records {

template <>
struct Codec<gates::VerificationReceipt> {
  static ReadStatus read(Deserializer& from, gates::VerificationReceipt& out);
  static void write(JsonWriter& writer, const gates::VerificationReceipt& value);
  static Json to_value(const gates::VerificationReceipt& value);
};

template <>
struct ValueSchema<gates::VerificationReceipt> {
  static Json schema() { return ValueSchema<OneOf<gates::BuildCheckReceipt, gates::RenderCheckReceipt>>::schema(); }
};

}  // namespace quorvex::records
