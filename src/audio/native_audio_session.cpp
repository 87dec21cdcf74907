#include "audio/native_audio_session.h"

// Placeholder: built next.
