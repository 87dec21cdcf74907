#include "orchestrator/run/wake/wake_turn.h"
