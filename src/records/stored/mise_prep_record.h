#pragma once
// What a Roduzazed job's mise-en-place preparation has settled so far: one slot per pass result,
// kept by the host for the whole job and lent to the passes for each run, so that a run after a
// failure or a stop skips every pass whose slot already holds its result.
//
// Three slots may also hold "none", which counts as computed: the pass ran (or was not needed) and
// is not run again for that slot.

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "records/replies/preparation_replies.h"
#include "records/stored/mise_artifact.h"

namespace quorvex::records::stored {

// A pass result that may be not computed yet, computed as none, or present.
template <class T>
class ComputedSlot {
 public:
  bool computed() const { return !std::holds_alternative<NotComputed>(state_); }
  bool is_none() const { return std::holds_alternative<None>(state_); }
  bool present() const { return std::holds_alternative<T>(state_); }
  // The value when present, else null.
  const T* value() const { return std::get_if<T>(&state_); }

  void set(T value) { state_ = std::move(value); }
  void set_none() { state_ = None{}; }
  void reset() { state_ = NotComputed{}; }
  // None when none or not computed.
  void set(std::optional<T> value) {
    if (value) {
      set(std::move(*value));
    } else {
      set_none();
    }
  }

 private:
  struct NotComputed {};
  struct None {};
  std::variant<NotComputed, None, T> state_;
};

// The style world a job is held to: the world record built for the seal, the seal text and the
// workspace map text sealed with it.
struct SealedStyleWorld {
  WorldRecon world;
  std::string seal_text;
  std::string map_text;
};

struct MisePrepRecord {
  std::optional<WorldReconTruth> keeper1;                       // the outcome truth
  std::optional<std::vector<DesignTropeEntry>> keeper4;    // the design tropes (possibly none listed)
  std::optional<SealedStyleWorld> sealed_world;
  ComputedSlot<PolishInvert> polish_invert;                // read only by the passes' driver
  ComputedSlot<std::vector<VisualSurfaceName>> visual_surfaces;
  ComputedSlot<ProseOut> mockup_vision;
  std::optional<Funnel> funnel;
};

}  // namespace quorvex::records::stored
