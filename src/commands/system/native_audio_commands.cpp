#include "commands/system/native_audio_commands.h"

// Placeholder: built next.
