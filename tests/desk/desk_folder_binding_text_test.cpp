// The desk chat binding a folder opening answers: the keys its writer writes are the keys its description
// gives the page's generated types, in the same order and text, for bindings of every shape.

#include <gtest/gtest.h>

#include <string>

#include "desk/desk_chats.h"
#include "records/record_json.h"
#include "support/json.h"

namespace quorvex::desk {
namespace {

TEST(DeskFolderBindingText, TheWriterWritesWhatTheDescriptionNames) {
  const DeskFolderBinding cases[] = {
      {"", "", {"", {"", false}, {}}},
      {"desk-1", "/srv/site", {"desk-1", {"/srv/site", true}, {}}},
      {"desk-2",
       "/home/u/caf\xC3\xA9 \"q\" \\",
       {"desk-2", {"/home/u/caf\xC3\xA9 \"q\" \\", true}, {{"/srv/lib", false}, {"/srv/tab\there", true}}}},
  };
  for (const DeskFolderBinding& each : cases) {
    const Result<std::string> described = records::write_json_text(each);
    ASSERT_TRUE(described.ok()) << described.error();
    EXPECT_EQ(to_json_text(to_json(each)).value(), described.value()) << each.folder;
    const Result<DeskFolderBinding> read = records::read_from_text<DeskFolderBinding>(described.value());
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->binding, each.binding);
  }
}

}  // namespace
}  // namespace quorvex::desk
