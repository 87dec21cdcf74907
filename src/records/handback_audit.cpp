#include "records/handback_audit.h"

#include "records/record_json.h"
#include "records/structured_reply.h"

namespace quorvex::records {

const EnumDescription<HandbackVerdict>& describe(Tag<HandbackVerdict>) {
  static const EnumDescription<HandbackVerdict> description("HandbackVerdict",
                                                            {{HandbackVerdict::kHandBack, "hand_back"},
                                                             {HandbackVerdict::kHandBackWithGaps, "hand_back_with_gaps"},
                                                             {HandbackVerdict::kKeepWorking, "keep_working"},
                                                             {HandbackVerdict::kHandBackBlocked, "hand_back_blocked"}});
  return description;
}

const RecordDescription<HandbackAudit>& describe(Tag<HandbackAudit>) {
  static const auto description = RecordDescription<HandbackAudit>("HandbackAudit")
                                      .required("verdict", &HandbackAudit::verdict)
                                      .defaulted("why", &HandbackAudit::why)
                                      .defaulted("focus", &HandbackAudit::focus)
                                      .defaulted("gaps", &HandbackAudit::gaps)
                                      .defaulted("wall", &HandbackAudit::wall);
  return description;
}

Result<HandbackVerdict> read_handback_verdict(const Json& value) { return read_from_value<HandbackVerdict>(value); }

Result<HandbackAudit> read_handback_audit(const Json& value) { return read_from_value<HandbackAudit>(value); }

Result<HandbackAudit> read_handback_audit_reply(std::string_view candidate) {
  return read_structured_reply<HandbackAudit>(candidate);
}

Json handback_verdict_json(const HandbackAudit& audit) { return to_json_value(audit); }

}  // namespace quorvex::records
