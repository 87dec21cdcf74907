#include "audio/microphone_wav.h"

// Placeholder: built next.
