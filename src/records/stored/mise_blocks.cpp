#include "records/stored/mise_blocks.h"

#include "records/record_json.h"

namespace quorvex::records::stored {
namespace {

const RecordDescription<MutationBuildNow>& build_now_fields() {
  static const auto description =
      RecordDescription<MutationBuildNow>("MutationBuildNow").as_variant_of("MutationStatus", "BuildNow");
  return description;
}

const RecordDescription<MutationBlocked>& blocked_fields() {
  static const auto description = RecordDescription<MutationBlocked>("MutationBlocked")
                                      .as_variant_of("MutationStatus", "Blocked")
                                      .required("by", &MutationBlocked::by);
  return description;
}

const RecordDescription<MutationFlag>& flag_fields() {
  static const auto description =
      RecordDescription<MutationFlag>("MutationFlag").as_variant_of("MutationStatus", "Flag");
  return description;
}

}  // namespace

const RecordDescription<DecisionAnswer>& describe(Tag<DecisionAnswer>) {
  static const auto description = RecordDescription<DecisionAnswer>("DecisionAnswer")
                                      .required("question", &DecisionAnswer::question)
                                      .required("answer", &DecisionAnswer::answer);
  return description;
}

const RecordDescription<BlockingDecisions>& describe(Tag<BlockingDecisions>) {
  static const auto description =
      RecordDescription<BlockingDecisions>("BlockingDecisions").required("answers", &BlockingDecisions::answers);
  return description;
}

const RecordDescription<SchemaField>& describe(Tag<SchemaField>) {
  static const auto description = RecordDescription<SchemaField>("SchemaField")
                                      .required("name", &SchemaField::name)
                                      .required("type", &SchemaField::type);
  return description;
}

const RecordDescription<DecidedSchema>& describe(Tag<DecidedSchema>) {
  static const auto description = RecordDescription<DecidedSchema>("DecidedSchema")
                                      .required("schemaName", &DecidedSchema::schema_name)
                                      .required("fields", &DecidedSchema::fields)
                                      .required("jsonSchema", &DecidedSchema::json_schema)
                                      .required("writtenPath", &DecidedSchema::written_path);
  return description;
}

const RecordDescription<DecidedSchemas>& describe(Tag<DecidedSchemas>) {
  static const auto description =
      RecordDescription<DecidedSchemas>("DecidedSchemas").required("schemas", &DecidedSchemas::schemas);
  return description;
}

const RecordDescription<NamedSurface>& describe(Tag<NamedSurface>) {
  static const auto description = RecordDescription<NamedSurface>("NamedSurface")
                                      .required("name", &NamedSurface::name)
                                      .required("responsibilities", &NamedSurface::responsibilities);
  return description;
}

const RecordDescription<NamedSurfaces>& describe(Tag<NamedSurfaces>) {
  static const auto description =
      RecordDescription<NamedSurfaces>("NamedSurfaces").required("named", &NamedSurfaces::named);
  return description;
}

const TaggedEnumDescription<MutationStatus>& describe(Tag<MutationStatus>) {
  static const auto description = TaggedEnumDescription<MutationStatus>("MutationStatus", "kind")
                                      .variant("BUILD_NOW", build_now_fields())
                                      .variant("BLOCKED", blocked_fields())
                                      .variant("FLAG", flag_fields());
  return description;
}

const RecordDescription<MutationPlanEntry>& describe(Tag<MutationPlanEntry>) {
  static const auto description = RecordDescription<MutationPlanEntry>("MutationPlanEntry")
                                      .required("file", &MutationPlanEntry::file)
                                      .required("concern", &MutationPlanEntry::concern)
                                      .required("verbsNouns", &MutationPlanEntry::verbs_nouns)
                                      .required("status", &MutationPlanEntry::status)
                                      .required("unblocks", &MutationPlanEntry::unblocks)
                                      .required("dependencies", &MutationPlanEntry::dependencies)
                                      .required("constraints", &MutationPlanEntry::constraints)
                                      .optional("contract", &MutationPlanEntry::contract)
                                      .omit_when_absent();
  return description;
}

const RecordDescription<MutationList>& describe(Tag<MutationList>) {
  static const auto description =
      RecordDescription<MutationList>("MutationList").required("entries", &MutationList::entries);
  return description;
}

Result<std::string> write_mutation_list(const MutationList& list) { return write_json_text(list, TextForm::kPretty); }

}  // namespace quorvex::records::stored
