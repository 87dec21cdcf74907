#include "audio/mono_samples.h"

// Placeholder: built next.
