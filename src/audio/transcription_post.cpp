#include "audio/transcription_post.h"

// Placeholder: built next.
