// A field that is one fixed word: read only from that word, written as it, and shown to the page as the word
// itself; and the page's union of records told apart by it, and a record joined from two.

#include "records/word.h"

#include <gtest/gtest.h>

#include <string>

#include "records/page_typescript.h"
#include "records/record_json.h"

namespace quorvex::records::word_probe {

struct Opened {
  Word<"opened"> kind;
  std::string id;
};
const RecordDescription<Opened>& describe(Tag<Opened>) {
  static const auto d = RecordDescription<Opened>("Opened").required("kind", &Opened::kind).required("id", &Opened::id);
  return d;
}

struct Closed {
  Word<"closed"> kind;
  bool kept = false;
};
const RecordDescription<Closed>& describe(Tag<Closed>) {
  static const auto d = RecordDescription<Closed>("Closed").required("kind", &Closed::kind).required("kept", &Closed::kept);
  return d;
}

struct Where {
  std::string window;
};
const RecordDescription<Where>& describe(Tag<Where>) {
  static const auto d = RecordDescription<Where>("Where").required("window", &Where::window);
  return d;
}

TEST(RecordWord, IsReadOnlyFromItsWordAndWrittenAsIt) {
  EXPECT_EQ(to_json_value(Opened{{}, "a"}), (Json{{"kind", "opened"}, {"id", "a"}}));
  EXPECT_TRUE(read_from_value<Opened>(Json{{"kind", "opened"}, {"id", "a"}}).ok());
  for (const Json& other : {Json{{"kind", "closed"}, {"id", "a"}}, Json{{"kind", "Opened"}, {"id", "a"}},
                            Json{{"kind", 1}, {"id", "a"}}, Json{{"id", "a"}}}) {
    EXPECT_FALSE(read_from_value<Opened>(other).ok()) << other.dump();
  }
  EXPECT_EQ(json_schema(describe(Tag<Opened>{}))["properties"]["kind"], (Json{{"enum", {"opened"}}, {"type", "string"}}));
}

TEST(RecordWord, ThePageTellsTheRecordsOfAUnionApartByTheirWord) {
  PageTypeScript module("a test");
  module.add<Opened>("Opened", "Opened.");
  module.add_joined<Closed, Where>("ClosedThere", "Closed, and where.");
  module.add_union("Change", "vantor://change", "One change.", {"Opened", "ClosedThere"});
  const std::string text = module.text();
  for (const char* line : {
           "  readonly kind: 'opened';\n",
           "export interface ClosedThere {\n  readonly kind: 'closed';\n  readonly kept: boolean;\n  readonly window: string;\n}\n",
           "export type Change = Opened | ClosedThere;\n",
           "export const ChangeSchema = { anyOf: [OpenedSchema, ClosedThereSchema] } as const;\n",
           "export const readChange = (value: unknown): Change | null =>\n  readRecord<Change>(value, ChangeSchema, 'Change', 'vantor://change');\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
  // A union that is a member of a larger payload, not an event's, names itself alone.
  module.add_union("Member", "", "One member.", {"Opened", "ClosedThere"});
  const std::string member = "export const readMember = (value: unknown): Member | null =>\n"
                             "  readRecord<Member>(value, MemberSchema, 'Member');\n";
  EXPECT_NE(module.text().find(member), std::string::npos) << module.text();
  // The joined record's schema: every key of both, the required ones of each in turn, closed.
  const Json joined = joined_schema<Closed, Where>();
  EXPECT_EQ(joined["required"], (Json{"kind", "kept", "window"}));
  EXPECT_EQ(joined["additionalProperties"], false);
  EXPECT_TRUE(joined["properties"].contains("window"));
}

}  // namespace quorvex::records::word_probe
