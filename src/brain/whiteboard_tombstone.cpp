#include "brain/whiteboard_tombstone.h"

namespace quorvex::brain {

Result<Json> update_whiteboard_raw_event_metadata(const std::filesystem::path&,
                                                  const records::stored::TombstoneWhiteboardArgs&) {
  return Err{"not implemented"};
}

}  // namespace quorvex::brain
