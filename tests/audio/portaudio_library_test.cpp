// PortAudio opened at the first recording: the table names a library it cannot open (or one that
// is not PortAudio), and through the test host a start loads no PortAudio, its first recording
// opens it, and a PortAudio the loader cannot open fails the recording's start with the library's
// name while the host goes on.

#include "audio/portaudio_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/json.h"
#include "testing/file_microphone.h"
#include "testing/host_test.h"
#include "testing/process_files.h"
#include "testing/temp_dir.h"
#include "testing/transcription_server.h"

namespace quorvex::audio {
namespace {

constexpr const char* kStartCommand = "vantor_native_audio_start_recording";

bool maps_library(pid_t pid, const std::string& soname) {
  return testing::read_process_file("/proc/" + std::to_string(pid) + "/maps").find("/" + soname) !=
         std::string::npos;
}

TEST(PortAudioLibrary, NamesALibraryItCannotOpenOrThatIsNotPortAudio) {
  struct Case {
    const char* soname;
    std::vector<std::string> said;
  };
  for (const Case& each : {
           Case{"libquorvex-absent.so.2",
                {"the audio library: libquorvex-absent.so.2 could not be opened: ",
                 "cannot open shared object file"}},
           Case{"libz.so.1", {"the audio library: libz.so.1 has no function Pa_Initialize: "}},
       }) {
    SCOPED_TRACE(each.soname);
    const Result<PortAudioLibrary> opened = PortAudioLibrary::open(each.soname);
    ASSERT_FALSE(opened.ok());
    for (const std::string& part : each.said) EXPECT_NE(opened.error().find(part), std::string::npos) << opened.error();
  }
}

TEST(PortAudioLibrary, TheProcessOpensPortAudioOnce) {
  const Result<PortAudioLibrary>& first = portaudio_library();
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(&portaudio_library(), &first);
  EXPECT_EQ(first->library.soname(), kPortAudioSoname);
}

class PortAudioAtFirstRecordingHost : public testing::HostTest {
 protected:
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTest::host_options();
    options.env["ALSA_CONFIG_PATH"] = microphone_.alsa_config_path();
    options.env["QUORVEX_OPENROUTER_URL"] = endpoint_.chat_completions_url();
    return options;
  }

  testing::TranscriptionServer endpoint_;
  testing::FileMicrophone microphone_;
};

TEST_F(PortAudioAtFirstRecordingHost, AStartLoadsNoPortAudioAndItsFirstRecordingOpensIt) {
  testing::TestHostProcess& host = this->host();
  (void)host.call("vantor_desktop_platform");
  EXPECT_FALSE(maps_library(host.pid(), kPortAudioSoname));

  const Json started = testing::answer_value(host.call(kStartCommand, Json{{"apiKey", "k"}, {"model", "m"}}));
  ASSERT_TRUE(started.is_object()) << started.dump();
  EXPECT_TRUE(maps_library(host.pid(), kPortAudioSoname));
  EXPECT_TRUE(testing::answer_value(host.call("vantor_native_audio_abort_recording",
                                              Json{{"sessionId", started["sessionId"]}}))
                  .is_null());
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST_F(PortAudioAtFirstRecordingHost, APortAudioTheLoaderCannotOpenFailsTheStartByName) {
  // The loader's search finds this folder's PortAudio first: an empty file, which it refuses.
  const testing::TempDir libraries;
  std::ofstream(libraries.path() / kPortAudioSoname).flush();
  testing::TestHostOptions options = host_options();
  options.env["LD_LIBRARY_PATH"] = libraries.path().string();
  const auto host = start_host(options);

  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const std::string error = testing::answer_error(host->call(kStartCommand, Json{{"apiKey", "k"}, {"model", "m"}}));
    EXPECT_NE(error.find("the audio library: libportaudio.so.2 could not be opened: "), std::string::npos) << error;
    EXPECT_NE(error.find("file too short"), std::string::npos) << error;
  }
  EXPECT_EQ(host->close_and_wait().exit_code, 0);
}

}  // namespace
}  // namespace quorvex::audio
