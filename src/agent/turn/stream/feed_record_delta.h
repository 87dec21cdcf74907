#pragma once
// A feed record as far as its delta goes: the part of a stream feed head that reads one kind of piece
// reads the record's "delta" object as its own described record `Delta` (a delta that is no object
// reads as the empty `Delta`), every other member of the record skipped.
//
//   const RevealPiece piece = records::read_loose_record<FeedRecordDelta<RevealPiece>>(record).delta;

#include "records/description.h"
#include "records/loose_readers.h"

namespace quorvex::turn {

template <class Delta>
struct FeedRecordDelta {
  Delta delta;
};

template <class Delta>
const records::RecordDescription<FeedRecordDelta<Delta>>& describe(records::Tag<FeedRecordDelta<Delta>>) {
  using R = FeedRecordDelta<Delta>;
  static const auto description = records::RecordDescription<R>("FeedRecordDelta")
                                      .field("delta", &R::delta, records::Presence::kDefaulted,
                                             records::read_record_when_object<Delta>);
  return description;
}

}  // namespace quorvex::turn
