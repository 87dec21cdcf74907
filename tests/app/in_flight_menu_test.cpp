#include "app/in_flight_menu.h"

#include <gtest/gtest.h>

#include <mutex>

#include "brain/history_stores.h"
#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_arrangement.h"
#include "lanes/lane_data_home.h"
#include "lanes/lane_lists.h"
#include "lanes/live_generations.h"
#include "platform/headless/headless_backend.h"
#include "records/json_schema.h"
#include "records/record_json.h"
#include "testing/headless_test_app.h"

namespace quorvex::app {
namespace {

std::vector<std::string> ids_of(const std::vector<InFlightItem>& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(item.kind + ":" + item.id);
  return ids;
}

InFlightJob job(std::string id, std::string status, std::string intent, std::optional<std::string> thread = {},
                std::string kind = "coding") {
  return InFlightJob{std::move(id), std::move(kind), std::move(status), std::move(thread), std::nullopt,
                     std::move(intent), "/proj/app"};
}

TEST(InFlightMenu, JobsAndGeneratingChatsInMenuOrder) {
  lanes::LaneDataHome home;
  lanes::ChatLaneState lanes({}, home.app_paths());
  ASSERT_TRUE(register_live_generation(lanes, "coding-thread", std::nullopt).ok());
  ASSERT_TRUE(register_live_generation(lanes, "loose", std::nullopt).ok());
  std::vector<InFlightJob> jobs = {
      job("j-paused", "paused", "alpha"),
      job("j-lite", "running", "lite job", std::nullopt, "lite"),
      job("j-done", "done", "finished"),
      job("j-small", " running ", "zeta", std::string(" coding-thread ")),
      job("j-cap", "cancelling", "Zeta"),
      job("j-cap-r", "Running", "nope"),
  };
  brain::HistoryStores stores;
  ChatTitleCache titles(home.app_paths(), stores);
  const auto items = in_flight_items(&lanes, jobs, titles);
  // Running (capital letters first by bytes), then generating chats, then paused.
  EXPECT_EQ(ids_of(items), (std::vector<std::string>{"roduzazed:j-cap", "roduzazed:j-small", "chat:loose",
                                                     "roduzazed:j-paused"}));
  EXPECT_EQ(items[0].status, "running") << "a cancelling job shows as running";
  EXPECT_TRUE(items[1].generating) << "its coding thread generates";
  EXPECT_EQ(items[1].thread_id, "coding-thread");
  EXPECT_EQ(items[2].title, "Chat");
  EXPECT_EQ(items[3].folder_label, "app");

  const OrderedJson written = to_json(items[2]);
  EXPECT_EQ(written.dump(),
            R"({"kind":"chat","id":"loose","title":"Chat","folder":"","folderLabel":"","status":"generating",)"
            R"("threadId":"loose","generating":true})");
}

TEST(InFlightMenu, OpenChatsListTheDeskOnceThenSideChats) {
  lanes::LaneDataHome home;
  lanes::ChatLaneState lanes({}, home.app_paths());
  ASSERT_TRUE(set_desk_chat(lanes, "main", std::string("d")).ok());
  ASSERT_TRUE(seat_side_chat(lanes, "main", "d").ok());
  ASSERT_TRUE(seat_side_chat(lanes, "main", "s").ok());
  ASSERT_TRUE(bind_chat_folder(lanes, "s", home.folder("site")).ok());
  brain::HistoryStores stores;
  ChatTitleCache titles(home.app_paths(), stores);
  const auto items = open_chat_items(lanes, "main", titles);
  EXPECT_EQ(ids_of(items), (std::vector<std::string>{"open:d", "open:s"}));
  EXPECT_EQ(items[1].folder_label, "site");
  EXPECT_EQ(items[1].status, "");
  EXPECT_EQ(items[1].title, "Chat");
}

TEST(InFlightMenu, FolderLabels) {
  EXPECT_EQ(folder_display_label("/src/app"), "app");
  EXPECT_EQ(folder_display_label("/src/app/"), "app");
  EXPECT_EQ(folder_display_label("/"), "/");
  EXPECT_EQ(folder_display_label(""), "");
}

TEST(InFlightMenu, ListSteps) {
  EXPECT_EQ(lanes::first_open_chat({"a", "b", "c"}, {"c", "b"}), "b");
  EXPECT_EQ(lanes::first_open_chat({"a"}, {}), std::nullopt);
  lanes::LaneDataHome home;
  lanes::ChatLaneState lanes({}, home.app_paths());
  ASSERT_TRUE(bind_chat_folder(lanes, "elsewhere", home.folder("other")).ok());
  EXPECT_EQ(first_open_chat_of_folder(lanes, {"elsewhere", "free"}, {"elsewhere", "free"}, "/mine"), "free");
  EXPECT_TRUE(lanes::is_in_flight_status(" paused "));
  EXPECT_FALSE(lanes::is_in_flight_status("Running"));
}

class InFlightPick : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_shared<lanes::ChatLaneHost>(lanes::PersistedLanes{}, home_.app_paths());
    app_->state().manage(host_);
    app_->state().manage(std::make_shared<brain::HistoryStores>());
    shell::WindowConfig config;
    config.label = "main";
    ASSERT_TRUE(app_->create_window(config).ok());
  }
  std::vector<shell::EventMessage> events() { return test_app_.events(); }
  lanes::LaneDataHome home_;
  quorvex::testing::HeadlessTestApp test_app_;
  platform::HeadlessBackend* backend_ = &test_app_.backend();
  shell::App* app_ = &test_app_.app();
  std::shared_ptr<lanes::ChatLaneHost> host_;
};

TEST_F(InFlightPick, ClaimsItsIdsAndEmitsThePickedItem) {
  const InFlightJobSource jobs = [] {
    return std::optional<std::vector<InFlightJob>>(std::vector<InFlightJob>{job("j1", "running", "Build it")});
  };
  for (const char* id : {"in_flight:empty", "chats:empty", "chats:in_flight_heading", "in_flight:", "chats:open:zz"}) {
    EXPECT_TRUE(handle_in_flight_menu_pick(*app_, id, jobs)) << id;
  }
  EXPECT_FALSE(handle_in_flight_menu_pick(*app_, "new_chat", jobs));
  EXPECT_TRUE(events().empty());

  EXPECT_TRUE(handle_in_flight_menu_pick(*app_, "in_flight:roduzazed:j1", jobs));
  ASSERT_TRUE(set_desk_chat(host_->lanes(), "main", std::string("d")).ok());
  EXPECT_TRUE(handle_in_flight_menu_pick(*app_, "chats:open:d", jobs));
  const auto emitted = events();
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted[0].event, "vantor://in-flight-retrieve");
  EXPECT_EQ(emitted[0].payload["title"], "Build it");
  EXPECT_EQ(emitted[0].payload["status"], "running");
  EXPECT_EQ(emitted[1].payload["kind"], "open");
  EXPECT_EQ(emitted[1].payload["id"], "d");
}

// Each pick the windows hear is the page's record of the entry: the described record writes the entry's bytes,
// a job's second thread only when it has one, and the payload names exactly the record's keys.
TEST_F(InFlightPick, EachPickIsThePagesRecordOfTheEntry) {
  InFlightJob paired = job("j2", "running", "Pair it", std::string("t-a"));
  paired.thread_id_b = "t-b";
  const InFlightJobSource jobs = [paired] {
    return std::optional<std::vector<InFlightJob>>(std::vector<InFlightJob>{job("j1", "paused", "Build it"), paired});
  };
  ASSERT_TRUE(set_desk_chat(host_->lanes(), "main", std::string("d")).ok());
  ASSERT_TRUE(lanes::start_live_generation(*host_, "g", std::nullopt).ok());
  for (const char* id : {"in_flight:roduzazed:j1", "in_flight:roduzazed:j2", "in_flight:chat:g", "chats:open:d"}) {
    EXPECT_TRUE(handle_in_flight_menu_pick(*app_, id, jobs)) << id;
  }
  const Json schema = records::json_schema(describe(records::Tag<InFlightItem>{}));
  std::vector<std::string> picked;
  for (const shell::EventMessage& event : events()) {
    if (event.event != kInFlightRetrieveEvent) continue;
    SCOPED_TRACE(event.payload.dump());
    auto item = records::read_from_value<InFlightItem>(event.payload);
    ASSERT_TRUE(item.ok()) << item.error();
    auto described = records::write_json_text(*item);
    ASSERT_TRUE(described.ok()) << described.error();
    EXPECT_EQ(*described, to_json(*item).dump());
    for (const auto& [key, value] : event.payload.items()) EXPECT_TRUE(schema["properties"].contains(key)) << key;
    for (const Json& key : schema["required"]) EXPECT_TRUE(event.payload.contains(key.get<std::string>())) << key;
    picked.push_back(item->kind + ":" + item->id + (item->thread_id_b ? ":" + *item->thread_id_b : ""));
  }
  EXPECT_EQ(picked, (std::vector<std::string>{"roduzazed:j1", "roduzazed:j2:t-b", "chat:g", "open:d"}));
}

}  // namespace
}  // namespace quorvex::app
