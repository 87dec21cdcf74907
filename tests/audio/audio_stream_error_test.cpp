// The audio input stream's error callback writes its one line to standard error.

#include "audio/audio_stream_error.h"

#include <gtest/gtest.h>

namespace quorvex::audio {
namespace {

TEST(AudioStreamError, OneLineOnStandardError) {
  ::testing::internal::CaptureStderr();
  report_audio_stream_error("device unplugged");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "native audio input stream error: device unplugged\n");
}

}  // namespace
}  // namespace quorvex::audio
