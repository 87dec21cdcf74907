#pragma once
// The cards a round is kept with before a call waits on the user, read while their turn still runs here: they
// say what a kill during the wait would leave ("Not applied…", "Not answered…", "Not run…"), which has not
// happened. Read so, each such card is its call's face as the window paints it while the call runs; a turn
// that really ended without the answer keeps its cards' words.

#include "support/json.h"

namespace quorvex::turn {

// A feed item of the running turn: a card with a wait's words becomes its call's running face (keeping the
// item's place in the feed); any other item is left as it is.
void show_wait_card_running(Json& item);

// The raw events of the running turn: the results with a wait's words are left out and their calls read as
// running, as the calls' faces.
void show_wait_events_running(Json& events);

}  // namespace quorvex::turn
