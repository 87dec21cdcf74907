#include "audio/chunk_jobs.h"

// Placeholder: built next.
