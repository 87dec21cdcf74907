#include "audio/capture_pump.h"

// Placeholder: built next.
