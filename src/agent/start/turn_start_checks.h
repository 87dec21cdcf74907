#pragma once
// The checks a turn start passes, made once, before the turn task runs: the ids given (the thread, the
// window), the lane chat resolved, the chat's folder found bindable, the LLM settings resolved and a
// designer message recognised. The checks bind nothing: the turn task binds the chat to its window and
// folder and marks the window ready. Nothing derived from the turn's key leaves the app here: the sent
// message report learns only whether the turn had a key, and the referral report gets the user's
// sign-in token for the one service it is meant for; each is made only when configured.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/launch/turn_launch.h"
#include "agent/core/round/written_paths.h"
#include "lanes/chat_lane_host.h"
#include "records/description.h"
#include "records/host_turn_records.h"
#include "records/turn_policy.h"
#include "support/result.h"
#include "agent/turn/host_provider_seat.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex::start {

// Reports to outside services, each made only when configured (empty by default). Neither is given
// anything derived from the turn's key.
struct TurnOutsideReports {
  std::function<void(bool had_provider_key)> message_sent;            // one sent message
  std::function<void(const std::string& id_token)> qualify_referral;  // the signed-in user's token
};

// What the checks reach.
struct TurnStartServices {
  lanes::ChatLaneHost& lanes;
  turn::HostTurnDispatch dispatch;
  turn::HostProviderSeat* provider_seat = nullptr;
  // The remote session settings the gateway keeps for the window "main", as
  // turn::read_llm_settings_value reads them (none without a gateway).
  std::optional<records::HostTurnLlmOverlay> main_session_settings;
  TurnOutsideReports reports;
};

inline constexpr const char* kThreadIdRequired = "threadId is required.";
inline constexpr const char* kWindowLabelRequired = "windowLabel is required.";
inline constexpr const char* kTextRequired = "text is required.";

// The policy of a start request from `origin`: the request's mode "roduzazed" (any case, trimmed) is
// the orchestrator's coding mode, which the orchestrator drives.
records::TurnPolicy policy_of_request(records::TurnOrigin origin, std::string_view mode);

// The checked launch or the first failure: kThreadIdRequired, kWindowLabelRequired, kTextRequired or
// the error binding the chat to the request's folder would give. The launch runs under `policy`; its origin is
// the caller's word, never read from the request.
Result<TurnLaunch> check_turn_start(const TurnStartServices& services, std::string_view window_label,
                                    const records::HostChatTurnStartRequest& request,
                                    records::TurnPolicy policy);

// A designer request: the text after "@designer" and white space, when that is not blank.
std::optional<std::string> designer_brief(std::string_view text);

// The receipt a turn has when it starts: no changes yet.
struct StartedTurnReceipt {
  std::vector<tools::WrittenPath> mutation_receipts;
};
const records::RecordDescription<StartedTurnReceipt>& describe(records::Tag<StartedTurnReceipt>);

// The answer of a started turn: {ok, status "started", threadId, turnId, assistantText "",
// turnReceipt {mutationReceipts: []}}; written (records::write_json_text) with its keys in this order.
struct StartedTurnAnswer {
  bool ok = true;
  std::string status = "started";
  std::string thread_id;
  std::string turn_id;
  std::string assistant_text;
  StartedTurnReceipt turn_receipt;
};
const records::RecordDescription<StartedTurnAnswer>& describe(records::Tag<StartedTurnAnswer>);

StartedTurnAnswer started_turn_answer(const TurnLaunch& launch);

}  // namespace quorvex::start
