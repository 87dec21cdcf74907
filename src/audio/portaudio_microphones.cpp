#include "audio/portaudio_microphones.h"

// Placeholder: built next.
