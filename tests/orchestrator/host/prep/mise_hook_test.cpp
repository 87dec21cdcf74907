#include "orchestrator/host/prep/mise_hook.h"

#include <gtest/gtest.h>

#include "llm/provider_settings.h"
#include "orchestrator/host/prep/prep_host_fixture.h"

namespace quorvex::orchestrator::host::testing {
namespace {

using dispatch::testing::put;

class MiseHookTest : public PrepHostTest {
 protected:
  prep::MiseHookCall call(std::optional<std::string> coding_thread = "chat-1") {
    prep::MiseHookCall made;
    made.settings.api_key = "sk-job-key";
    made.settings.model = "vendor/model";
    made.brief.outcome_intent = "A todo app";
    made.workspace_file_tree = "FOLDER TREE";
    made.coding_thread = std::move(coding_thread);
    return made;
  }

  Result<prep::MiseOutcome> run_hook(const prep::MiseEnPlaceHook& hook, prep::MiseHookCall made) {
    return run<Result<prep::MiseOutcome>>([&] { return hook(made); });
  }
};

// How many runs the passes counted in the record.
std::size_t runs_of(const records::stored::MisePrepRecord& record) {
  return record.keeper1 ? record.keeper1->what_should_be_true.size() : 0;
}

// Passes that count their runs in the record, write a schema file when asked, and fail when asked.
struct CountingPasses {
  std::filesystem::path folder;
  bool write_schema = false;
  bool fail = false;
  std::vector<std::size_t>* seen_states = nullptr;

  runtime::Task<Result<prep::MiseOutcome>> operator()(prep::MisePassInput& input, prep::MiseCallbacks,
                                                      std::string, runtime::CancellationToken,
                                                      std::optional<std::string>) const {
    seen_states->push_back(runs_of(input.state));
    if (!input.state.keeper1) input.state.keeper1.emplace();
    input.state.keeper1->what_should_be_true.push_back("ran");
    if (fail) co_return Err(std::string("world recon failed"));
    prep::MiseOutcome outcome;
    outcome.outcome_intent = "  ";
    outcome.salience_query = "todo";
    if (write_schema) {
      put(folder / "schema/todo.json", "{\"type\":\"object\"}\n");
      outcome.schema_paths = {"schema/todo.json"};
    }
    co_return outcome;
  }
};

TEST_F(MiseHookTest, TheStateCarriesFromCallToCallEvenAfterAFailure) {
  const auto folder = bind_chat("chat-1");
  std::vector<std::size_t> states;
  CountingPasses passes{folder, false, true, &states};
  prep::MiseEnPlaceHook hook(services_, "job-1", folder.string(), false,
                             [&passes](prep::MisePassInput& input, prep::MiseCallbacks callbacks, std::string job,
                                       runtime::CancellationToken cancel, std::optional<std::string> thread) {
                               return passes(input, std::move(callbacks), std::move(job), std::move(cancel),
                                             std::move(thread));
                             });
  auto failed = run_hook(hook, call());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "world recon failed");
  passes.fail = false;
  auto passed = run_hook(hook, call());
  ASSERT_TRUE(passed.ok()) << passed.error();
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0], 0u);
  EXPECT_EQ(states[1], 1u);
  EXPECT_FALSE(passed->outcome_intent.has_value());
  EXPECT_EQ(passed->salience_query, "todo");
  EXPECT_TRUE(passed->current_versions.empty());
}

TEST_F(MiseHookTest, WrittenSchemaFilesAreSeatedOnTheCodingThread) {
  const auto folder = bind_chat("chat-1");
  std::vector<std::size_t> states;
  CountingPasses passes{folder, true, false, &states};
  auto as_passes = [&passes](prep::MisePassInput& input, prep::MiseCallbacks callbacks, std::string job,
                             runtime::CancellationToken cancel, std::optional<std::string> thread) {
    return passes(input, std::move(callbacks), std::move(job), std::move(cancel), std::move(thread));
  };
  prep::MiseEnPlaceHook hook(services_, "job-1", folder.string(), false, as_passes);
  auto seated = run_hook(hook, call());
  ASSERT_TRUE(seated.ok()) << seated.error();
  EXPECT_FALSE(seated->current_versions.empty());

  prep::MiseEnPlaceHook unbound(services_, "job-2", folder.string(), false, as_passes);
  auto refused = run_hook(unbound, call(" "));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), prep::kSchemaWithoutCodingThread);
  auto again = run_hook(unbound, call(" "));
  EXPECT_FALSE(again.ok());
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[2], 1u);  // the failed seating kept what the passes left

  auto elsewhere = run_hook(hook, call("chat-unbound"));
  ASSERT_FALSE(elsewhere.ok());
  EXPECT_EQ(elsewhere.error().rfind(prep::kSchemaNotSeated, 0), 0u) << elsewhere.error();
}

TEST_F(MiseHookTest, WithoutPassesTheHookFails) {
  const auto folder = bind_chat("chat-1");
  prep::MiseEnPlaceHook hook(services_, "job-1", folder.string(), false, {});
  auto failed = run_hook(hook, call());
  ASSERT_FALSE(failed.ok());
}

TEST_F(MiseHookTest, TheMapCallbackMintsTheProjectFolder) {
  const auto folder = bind_chat("chat-1");
  put(folder / "src/main.ts", "console.log(1);\n");
  runtime::CancellationToken cancelled;
  cancelled.cancel();
  auto stopped = run<Result<workspace::WorkspaceMap>>(
      [&] { return prep::rebuild_salience_map(services_, folder.string(), "main", cancelled); });
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "cancelled");
  auto minted = run<Result<workspace::WorkspaceMap>>(
      [&] { return prep::rebuild_salience_map(services_, folder.string(), "main", {}); });
  ASSERT_TRUE(minted.ok()) << minted.error();
  EXPECT_NE(minted->workspace_file_tree.find("main.ts"), std::string::npos);
}

TEST(MiseResearchProvider, ChoosesTheProviderByTheEndpoint) {
  const auto openrouter = prep::research_provider_settings("k", "m", std::nullopt);
  EXPECT_EQ(openrouter.provider, "openrouter");
  EXPECT_EQ(openrouter.open_router_provider, llm::default_provider_preferences());
  EXPECT_EQ(prep::research_provider_settings("k", "m", " ").provider, "openrouter");
  const auto house = prep::research_provider_settings("k", "m", "https://example.test/api/house/v1");
  EXPECT_EQ(house.provider, "openai_compatible");
  EXPECT_EQ(house.open_router_provider, llm::default_provider_preferences());
  const auto custom = prep::research_provider_settings("", "m", "http://127.0.0.1:8080/v1");
  EXPECT_EQ(custom.provider, "openai_compatible");
  EXPECT_EQ(custom.endpoint, "http://127.0.0.1:8080/v1");
  EXPECT_FALSE(custom.open_router_provider.has_value());
}

}  // namespace
}  // namespace quorvex::orchestrator::host::testing
