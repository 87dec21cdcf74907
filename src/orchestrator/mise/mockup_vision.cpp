#include "orchestrator/mise/mockup_vision.h"

#include <utility>

#include "llm/provider_chat_message.h"
#include "llm/structured_output.h"
#include "orchestrator/mise/mise_structured_call.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::orchestrator::mise {
namespace {

constexpr std::string_view kInstruction =
    "You are creating a 3-6 paragraph tour describing what the user experiences when interacting with this "
    "product. Pretend you are looking at the finished product on screen. Describe what the user sees and the UX "
    "affordances they experience as they view and interact with each surface. Really describe the nuance, polish, "
    "and interaction states that make it feel high-end, while avoiding the tropes.";

}  // namespace

std::string build_mockup_vision_prompt(std::string_view raw_task, const std::vector<std::string>& truths,
                                       const std::vector<records::DesignTropeEntry>& tropes) {
  std::vector<std::string> lines = {std::string(kInstruction), "", "OUTCOME INTENT:", trimmed(raw_task),
                                    "WHAT MUST BE TRUE:"};
  for (const std::string& truth : truths) {
    if (!is_blank(truth)) lines.push_back("- " + trimmed(truth));
  }
  lines.push_back("TROPES TO AVOID:");
  std::size_t number = 0;
  for (const records::DesignTropeEntry& entry : tropes) {
    std::string line = std::to_string(++number) + ". " + trimmed(entry.trope);
    if (!is_blank(entry.why_bad)) line += " \u2014 " + trimmed(entry.why_bad);
    lines.push_back(std::move(line));
  }
  return join_texts(lines, "\n");
}

Json build_mockup_vision_schema() {
  Json schema = Json::object();
  schema["type"] = "object";
  schema["additionalProperties"] = false;
  schema["required"] = Json::array({"body"});
  schema["properties"]["body"] = Json{{"type", "string"}};
  return schema;
}

std::string mockup_vision_body(const records::ProseOut& reply) { return trimmed(reply.body); }

std::string render_first_open(const records::ProseOut& vision) {
  const std::string body = trimmed(vision.body);
  if (body.empty()) return {};
  return "First open:\n" + body;
}

Result<records::ProseOut> read_mockup_vision_reply(std::string_view candidate) {
  Result<records::ProseOut> read = records::read_prose_out_reply(candidate);
  if (read.ok() && is_blank(read->body)) return Err(std::string(kEmptyScene));
  return read;
}

runtime::Task<Result<std::string>> run_mockup_vision_pass(std::string raw_task, std::vector<std::string> truths,
                                                          std::vector<records::DesignTropeEntry> tropes,
                                                          MiseCallContext context,
                                                          records::stored::MisePrepRecord& record) {
  const MiseClock::time_point started = MiseClock::now();
  MiseStructuredRequest request;
  request.agent_id = std::string(kMockupVisionAgent);
  request.actor = std::string(kMockupVisionActor);
  request.messages = {llm::new_chat_message("user", build_mockup_vision_prompt(raw_task, truths, tropes))};
  request.schema = build_mockup_vision_schema();
  request.temperature = kMockupVisionTemperature;
  Result<llm::StructuredCompletion<records::ProseOut>> answered =
      co_await mise_structured_attempts<records::ProseOut>(context, request, read_mockup_vision_reply);
  if (!answered.ok()) {
    std::string error = std::string(kMockupVisionErrorPrefix) + answered.error();
    // A stopped job leaves no record of the call.
    if (!context.cancel.is_cancelled()) {
      record_failed_mise_wake(context, request.actor, request.messages, error, started);
    }
    co_return Err(std::move(error));
  }
  const MiseRecordJson<records::ProseOut> to_json = [](const records::ProseOut& reply) {
    return records::to_json_value(reply);
  };
  record_mise_call_wake(context, request.actor, mise_call_success<records::ProseOut>(*answered, to_json),
                        request.messages, started);
  std::string body = mockup_vision_body(answered->reply);
  record.mockup_vision.set(records::ProseOut{body});
  co_return body;
}

}  // namespace quorvex::orchestrator::mise
