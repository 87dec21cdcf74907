#include "audio/chunk_cutter.h"

// Placeholder: built next.
