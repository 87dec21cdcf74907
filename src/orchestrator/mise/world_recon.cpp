#include "orchestrator/mise/world_recon.h"

#include <exception>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "llm/provider_retry.h"
#include "orchestrator/mise/mise_structured_call.h"
#include "support/text.h"

namespace quorvex::orchestrator::mise {

const std::string_view kOutcomeTruthPrompt =
    "Answer these questions about the user of this product. Reason honestly about this specific product and "
    "this specific user \u2014 do not generalize or template. (1) What does a user come here to walk away "
    "with? \u2192 walkAwayWith. (2) What has to become true for them to have gotten it? \u2192 whatShouldBeTrue "
    "(one truth per array item). (3) What do they have to do between arriving and getting it? \u2192 mustDo. "
    "(4) What can stop them between arriving and getting it? \u2192 canStopThem. Also set hasUiSurface true "
    "when this outcome has a user-facing surface the user will see or interact with; false when there is no UI.";

const std::string_view kDesignTropesPrompt =
    "Based only on this prompt: for THIS product specifically, what design choices would make it look bad, "
    "generic, or like AI slop? List concrete tropes to avoid \u2014 layouts, colors, interaction patterns, copy "
    "tone, visual clich\u00e9s. Be specific to this outcome, not generic advice. If there is no user-facing "
    "surface, return an empty designTropesToAvoid list.";

namespace {

Json text_schema() { return Json{{"type", "string"}}; }

Json text_list_schema() { return Json{{"type", "array"}, {"items", text_schema()}}; }

template <class T>
boost::asio::awaitable<std::optional<Result<T>>> wrapped(runtime::Task<Result<T>> task) {
  co_return std::optional<Result<T>>(co_await std::move(task));
}

template <class T>
runtime::Task<Result<T>> kept_answer(T value) {
  co_return std::move(value);
}

// The keeper's answer, or the text of what went wrong in the call itself.
template <class T>
Result<T> answer_of(const std::exception_ptr& failure, std::optional<Result<T>>& answer) {
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      return Err(std::string(error.what()));
    } catch (...) {
      return Err(std::string("world reconnaissance call failed"));
    }
  }
  if (!answer) return Err(std::string("world reconnaissance call failed"));
  return std::move(*answer);
}

}  // namespace

std::optional<std::string> mise_stop_check(const runtime::CancellationToken& cancel) {
  if (cancel.is_cancelled()) return std::string(llm::kStoppedError);
  return std::nullopt;
}

std::string format_recon_prompt(std::string_view prompt, std::string_view raw_task, std::string_view notes) {
  const std::string note_text = is_blank(notes) ? std::string("(none)") : trimmed(notes);
  std::string text(prompt);
  text += "\n\nRAW TASK:\n";
  text += trimmed(raw_task);
  text += "\n\nNOTES:\n";
  text += note_text;
  return text;
}

Json build_keeper1_schema() {
  Json schema = Json::object();
  schema["type"] = "object";
  schema["additionalProperties"] = false;
  schema["properties"] = Json{{"whatShouldBeTrue", text_list_schema()},
                              {"hasUiSurface", Json{{"type", "boolean"}}},
                              {"walkAwayWith", text_schema()},
                              {"mustDo", text_schema()},
                              {"canStopThem", text_schema()}};
  schema["required"] = Json::array({"whatShouldBeTrue", "hasUiSurface", "walkAwayWith", "mustDo", "canStopThem"});
  return schema;
}

Json build_keeper4_schema() {
  Json entry = Json::object();
  entry["type"] = "object";
  entry["additionalProperties"] = false;
  entry["properties"] = Json{{"trope", text_schema()}, {"whyBad", text_schema()}};
  entry["required"] = Json::array({"trope", "whyBad"});
  Json schema = Json::object();
  schema["type"] = "object";
  schema["additionalProperties"] = false;
  schema["properties"] = Json{{"designTropesToAvoid", Json{{"type", "array"}, {"items", entry}}}};
  schema["required"] = Json::array({"designTropesToAvoid"});
  return schema;
}

records::stored::WorldRecon merge_world_recon(const records::WorldReconTruth& truth,
                                              const std::optional<std::vector<records::DesignTropeEntry>>& tropes) {
  records::stored::WorldRecon world;
  world.what_should_be_true = truth.what_should_be_true;
  world.has_ui_surface = truth.has_ui_surface;
  world.walk_away_with = truth.walk_away_with;
  world.must_do = truth.must_do;
  world.can_stop_them = truth.can_stop_them;
  if (tropes) world.design_tropes = *tropes;
  return world;
}

std::optional<std::string> render_polish_directives(const std::vector<records::stored::PolishDirective>& directives) {
  std::string text = "POLISH DIRECTIVES:";
  bool any = false;
  for (const records::stored::PolishDirective& directive : directives) {
    const std::string avoid = trimmed(directive.avoid);
    const std::string instead = trimmed(directive.instead);
    if (avoid.empty() && instead.empty()) continue;
    any = true;
    text += "\n- ";
    if (!avoid.empty()) text += "Avoid " + avoid;
    if (!avoid.empty() && !instead.empty()) text += "; instead ";
    else if (!instead.empty()) text += "Instead ";
    text += instead;
  }
  if (!any) return std::nullopt;
  text += "\nSteer coding agents toward these choices.";
  return text;
}

runtime::Task<WorldReconAnswers> run_world_recon_keepers(MiseCallContext context,
                                                         const records::stored::MisePrepRecord& record,
                                                         KeeperRequest truth, KeeperRequest tropes) {
  runtime::Task<Result<records::WorldReconTruth>> truth_task =
      record.keeper1 ? kept_answer(*record.keeper1)
                     : run_mise_structured_call<records::WorldReconTruth>(
                           context,
                           MiseStructuredRequest{std::string(kOutcomeTruthAgent), std::string(kOutcomeTruthActor),
                                                 std::move(truth.messages), std::move(truth.schema),
                                                 kWorldReconTemperature},
                           records::read_keeper1_out_reply, records::stored::keeper1_out_json);
  runtime::Task<Result<records::Keeper4Out>> tropes_task =
      record.keeper4 ? kept_answer(records::Keeper4Out{*record.keeper4})
                     : run_mise_structured_call<records::Keeper4Out>(
                           context,
                           MiseStructuredRequest{std::string(kDesignTropesAgent), std::string(kDesignTropesActor),
                                                 std::move(tropes.messages), std::move(tropes.schema),
                                                 kWorldReconTemperature},
                           records::read_keeper4_out_reply, records::stored::keeper4_out_json);

  auto executor = co_await boost::asio::this_coro::executor;
  auto group = boost::asio::experimental::make_parallel_group(
      boost::asio::co_spawn(executor, wrapped(std::move(truth_task)), boost::asio::deferred),
      boost::asio::co_spawn(executor, wrapped(std::move(tropes_task)), boost::asio::deferred));
  auto [order, truth_failure, truth_answer, tropes_failure, tropes_answer] =
      co_await group.async_wait(boost::asio::experimental::wait_for_all(), boost::asio::use_awaitable);
  (void)order;
  co_return WorldReconAnswers{answer_of(truth_failure, truth_answer), answer_of(tropes_failure, tropes_answer)};
}

}  // namespace quorvex::orchestrator::mise
