#include "audio/job_latch.h"

// Placeholder: built next.
