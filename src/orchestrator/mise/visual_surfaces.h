#pragma once
// The visual surfaces pass: the mockup vision turned into the distinct visual surfaces the job must
// build, each a PascalCase, extensionless name with the responsibilities it takes from the mockup
// vision. The list becomes the job's visual surfaces, the "Surfaces to build:" text handed to the job
// and a part of the style seal's vision text.
//
// A reply that names no surface is not an answer: the attempt is asked again like an unreadable
// reply, and a pass that never gets a surface fails, so the next run asks again.

#include <string>
#include <string_view>
#include <vector>

#include "orchestrator/mise/mise_call.h"
#include "records/replies/preparation_replies.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::mise {

inline constexpr std::string_view kVisualSurfacesAgent = "roduzazed_mise_visual_surfaces_name";
inline constexpr std::string_view kVisualSurfacesActor = "visual_surfaces_name";
inline constexpr double kVisualSurfacesTemperature = 0.4;
inline constexpr std::string_view kVisualSurfacesErrorPrefix = "visual surfaces name: ";
inline constexpr std::string_view kEmptySurfaceList = "visual surfaces name: empty list";

// The two-paragraph instruction, then the outcome intent and the mockup vision (both trimmed) and
// one "- " line per non-blank truth.
std::string build_visual_surfaces_prompt(std::string_view raw_task, const std::vector<std::string>& truths,
                                         std::string_view mockup_text);
// {surfaces: [{name, responsibilities}]}, every key required, nothing else.
Json build_surfaces_schema();
// The surfaces with both texts trimmed, in reply order, without those whose name is blank;
// kEmptySurfaceList when none is left.
Result<std::vector<records::VisualSurfaceName>> named_surfaces(const records::VisualSurfacesNameOut& reply);
// "Surfaces to build:" and one "- name" line per surface with a name (" — responsibilities" when
// not blank); empty when no surface has a name.
std::string render_surfaces_to_build(const std::vector<records::VisualSurfaceName>& surfaces);

// Reads one reply candidate as the pass's record; a reply that names no surface is refused.
Result<records::VisualSurfacesNameOut> read_visual_surfaces_reply(std::string_view candidate);

// The pass: the surfaces list (the caller stores it), or "visual surfaces name: " and the call's
// error. One wake record ("visual_surfaces_name") is filed when the call has ended, none when the
// job was stopped.
runtime::Task<Result<std::vector<records::VisualSurfaceName>>> run_visual_surfaces_pass(
    std::string raw_task, std::vector<std::string> truths, std::string mockup_text, MiseCallContext context);

}  // namespace quorvex::orchestrator::mise
