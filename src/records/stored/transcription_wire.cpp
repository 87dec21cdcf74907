#include "records/stored/transcription_wire.h"

// Placeholder: built next.
