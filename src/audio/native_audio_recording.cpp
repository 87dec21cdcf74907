#include "audio/native_audio_recording.h"

// Placeholder: built next.
