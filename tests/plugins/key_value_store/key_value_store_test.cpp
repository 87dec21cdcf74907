#include "plugins/key_value_store/key_value_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/files.h"
#include "testing/temp_dir.h"

namespace quorvex::plugins::store {
namespace {
namespace fs = std::filesystem;

class KeyValueStoreTest : public ::testing::Test {
 protected:
  std::shared_ptr<KeyValueStore> open(StoreOptions options = {}) {
    auto store = KeyValueStore::open(file, std::move(options));
    EXPECT_TRUE(store.ok()) << (store.ok() ? "" : store.error());
    return store.ok() ? *store : nullptr;
  }
  std::string file_text() const { return read_text_file(file).value_or("<missing>"); }

  testing::TempDir temp;
  fs::path file = temp.path() / "nested" / "gateway.json";
};

TEST_F(KeyValueStoreTest, SavesPrettyJsonAndReadsItBack) {
  auto store = open(StoreOptions{OrderedJson::object(), /*auto_save=*/false});
  ASSERT_TRUE(store->set("tunnelId", "abc").ok());
  ASSERT_TRUE(store->set("enabled", true).ok());
  ASSERT_TRUE(store->set("lastRegisteredAt", 1700000000000).ok());
  EXPECT_FALSE(fs::exists(file));  // no automatic save
  ASSERT_TRUE(store->save().ok());
  EXPECT_EQ(file_text(), "{\n  \"tunnelId\": \"abc\",\n  \"enabled\": true,\n  \"lastRegisteredAt\": 1700000000000\n}\n");
  struct stat info{};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto again = open();
  EXPECT_EQ(again->keys(), (std::vector<std::string>{"tunnelId", "enabled", "lastRegisteredAt"}));
  EXPECT_EQ(again->get("enabled").value_or(nullptr), true);
  EXPECT_FALSE(again->get("deviceName"));
  EXPECT_EQ(again->length(), 3u);
  EXPECT_EQ(again->entries().dump(), R"([["tunnelId","abc"],["enabled",true],["lastRegisteredAt",1700000000000]])");
}

TEST_F(KeyValueStoreTest, AutoSaveWritesEveryChange) {
  auto store = open();
  ASSERT_TRUE(store->set("enabled", true).ok());
  EXPECT_EQ(file_text(), "{\n  \"enabled\": true\n}\n");
  auto removed = store->remove("enabled");
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(*removed);
  EXPECT_EQ(file_text(), "{}\n");
  EXPECT_FALSE(*store->remove("enabled"));
}

TEST_F(KeyValueStoreTest, DefaultsSeedANewStoreAndComeBackOnReset) {
  StoreOptions options;
  options.defaults = OrderedJson{{"deviceName", "Linux"}};
  auto store = open(options);
  EXPECT_EQ(store->get("deviceName").value_or(nullptr), "Linux");
  ASSERT_TRUE(store->set("deviceName", "Desk").ok());
  ASSERT_TRUE(store->set("enabled", false).ok());
  ASSERT_TRUE(store->reset().ok());
  EXPECT_EQ(store->entries().dump(), R"([["deviceName","Linux"]])");
  ASSERT_TRUE(store->clear().ok());
  EXPECT_EQ(store->length(), 0u);
  // An existing file wins over the defaults.
  auto reopened = open(options);
  EXPECT_EQ(reopened->length(), 0u);
}

TEST_F(KeyValueStoreTest, ReloadTakesTheFilesContent) {
  auto store = open(StoreOptions{OrderedJson::object(), false});
  ASSERT_TRUE(store->set("a", 1).ok());
  ASSERT_TRUE(store->save().ok());
  ASSERT_TRUE(store->set("a", 2).ok());
  ASSERT_TRUE(store->reload().ok());
  EXPECT_EQ(store->get("a").value_or(nullptr), 1);
  ASSERT_TRUE(write_file_atomic(file, "not json").ok());
  EXPECT_FALSE(store->reload().ok());
  EXPECT_EQ(store->get("a").value_or(nullptr), 1);  // memory kept
}

TEST_F(KeyValueStoreTest, LeavesAFileThatIsNotAnObjectUntouched) {
  fs::create_directories(file.parent_path());
  for (const char* content : {"[1,2]", "{broken", ""}) {
    ASSERT_TRUE(write_file_atomic(file, content).ok());
    auto store = KeyValueStore::open(file, {});
    EXPECT_FALSE(store.ok()) << content;
    EXPECT_EQ(file_text(), content);
  }
}

TEST(StoreOptions, ReadsThePagesOptions) {
  EXPECT_TRUE(read_store_options(Json()).value().auto_save);
  EXPECT_FALSE(read_store_options(Json{{"autoSave", false}}).value().auto_save);
  EXPECT_TRUE(read_store_options(Json{{"autoSave", 100}}).value().auto_save);
  EXPECT_EQ(read_store_options(Json{{"defaults", {{"k", 1}}}}).value().defaults.dump(), R"({"k":1})");
  EXPECT_FALSE(read_store_options(Json{{"autoSave", "yes"}}).ok());
  EXPECT_FALSE(read_store_options(Json{{"defaults", 3}}).ok());
  EXPECT_FALSE(read_store_options(Json::array()).ok());
}

}  // namespace
}  // namespace quorvex::plugins::store
