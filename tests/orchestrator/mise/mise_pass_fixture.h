#pragma once
// The preparation passes against a scripted OpenAI-compatible provider on 127.0.0.1: a call context
// for a job whose wake records are kept in order, and a runner for the pass's task.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/transfer_loop.h"
#include "orchestrator/mise/mise_call.h"
#include "orchestrator/table/wake_record.h"
#include "runtime/cancellation.h"
#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "testing/local_llm_provider.h"
#include "testing/side_call_fixture.h"

namespace quorvex::orchestrator::mise::testing {

inline constexpr const char* kPassKey = "sk-mise-pass-0123456789";
inline constexpr const char* kPassModel = "vendor/mise";
inline constexpr const char* kPassJob = "job-mise-7";
inline constexpr const char* kPassThread = "thread-a";

// The wake records a job's sink received, in order.
class KeptWakes {
 public:
  WakeSink sink() {
    return [shared = shared_](orchestrator::table::WakeRecord record) {
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->records.push_back(std::move(record));
    };
  }
  std::vector<orchestrator::table::WakeRecord> records() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->records;
  }

 private:
  struct Shared {
    mutable std::mutex mutex;
    std::vector<orchestrator::table::WakeRecord> records;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

class MisePassTest : public ::testing::Test {
 protected:
  MiseCallContext context(runtime::CancellationToken cancel = {}) {
    MiseCallContext made;
    made.api_key = kPassKey;
    made.model = kPassModel;
    made.endpoint = provider_.chat_url();
    made.referer = "https://quorvex.test";
    made.transfers = loop_.client();
    made.job_id = kPassJob;
    made.coding_thread_id = kPassThread;
    made.cancel = std::move(cancel);
    made.wake_sink = wakes_.sink();
    return made;
  }

  template <class T>
  T run(std::function<runtime::Task<T>()> make_task) {
    return runtime::testing::run_task<T>(runtime_, std::move(make_task), std::chrono::seconds(60));
  }

  // A one-shot reply calling the forced function with these arguments.
  static quorvex::testing::ReplyScript tool_reply(const std::string& function, const std::string& arguments) {
    return quorvex::testing::ReplyScript::json_reply(quorvex::testing::forced_tool_reply(function, arguments));
  }

  quorvex::testing::LocalLlmProvider provider_;
  http::TransferLoop loop_;
  KeptWakes wakes_;
  runtime::Runtime runtime_;
};

}  // namespace quorvex::orchestrator::mise::testing
