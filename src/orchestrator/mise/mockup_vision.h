#pragma once
// The mockup vision pass: the model describes, in a few paragraphs, what the user sees and does in
// the finished product, steered by what must become true for the user and by the design tropes to
// avoid. Its text is the job's mockup vision, feeds the visual surfaces pass and the style seal, and
// gives the "First open" text handed to the job.
//
// A reply whose body is blank is not an answer: the attempt is asked again like an unreadable reply,
// and a pass that never gets a body fails, leaving the slot not computed for the next run.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orchestrator/mise/mise_call.h"
#include "records/replies/preparation_replies.h"
#include "records/stored/mise_prep_record.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::mise {

inline constexpr std::string_view kMockupVisionAgent = "roduzazed_mise_mockup_vision";
inline constexpr std::string_view kMockupVisionActor = "ux_vision";
inline constexpr double kMockupVisionTemperature = 0.35;
inline constexpr std::string_view kMockupVisionErrorPrefix = "mockup vision: ";
// What the reader says of a reply whose body is blank.
inline constexpr std::string_view kEmptyScene = "empty scene";

// The instruction, then the outcome intent (trimmed), one "- " line per non-blank truth and one
// numbered line per trope ("N. trope", then " — why" when the reason is not blank).
std::string build_mockup_vision_prompt(std::string_view raw_task, const std::vector<std::string>& truths,
                                       const std::vector<records::DesignTropeEntry>& tropes);
// {type: object, additionalProperties: false, required: [body], properties: {body: string}}.
Json build_mockup_vision_schema();
// The body, trimmed.
std::string mockup_vision_body(const records::ProseOut& reply);
// "First open:" and the trimmed body on the next line; empty when the body is blank.
std::string render_first_open(const records::ProseOut& vision);

// Reads one reply candidate as the pass's record; a blank body is refused (kEmptyScene).
Result<records::ProseOut> read_mockup_vision_reply(std::string_view candidate);

// The pass: the trimmed mockup text, also stored as the mockup vision slot ({body: trimmed}); or
// "mockup vision: " and the call's error, the slot left as it was. One wake record ("ux_vision")
// is filed when the call has ended, none when the job was stopped.
runtime::Task<Result<std::string>> run_mockup_vision_pass(std::string raw_task, std::vector<std::string> truths,
                                                          std::vector<records::DesignTropeEntry> tropes,
                                                          MiseCallContext context,
                                                          records::stored::MisePrepRecord& record);

}  // namespace quorvex::orchestrator::mise
