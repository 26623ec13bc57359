#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/desktop/OpenAlDevice.h"

using namespace hm;

// OpenAL Soft's wave-file output stands in for a sound card, so the real backend plays in CI.
TEST(OpenAlDeviceTest, PlaysAClipIntoTheWaveFileOutput) {
    std::string dir = ::testing::TempDir();
    // Named per process: other runs of the suite on this machine share the folder.
    const std::string tag = std::to_string(::getpid());
    std::string wav = dir + "/hushmoor-openal-out-" + tag + ".wav";
    std::string conf = dir + "/hushmoor-alsoft-" + tag + ".conf";
    std::remove(wav.c_str());
    {
        std::ofstream c(conf);
        c << "[general]\ndrivers = wave\nsample-type = int16\n[wave]\nfile = " << wav << "\n";
    }
    setenv("ALSOFT_CONF", conf.c_str(), 1);

    std::string error;
    auto device = openSoundDevice(error);
    ASSERT_NE(device, nullptr) << error;
    auto clip = std::make_shared<AudioClip>();
    clip->name = "tone";
    clip->sampleRate = 44100;
    for (int i = 0; i < 44100 / 4; ++i)
        clip->samples.push_back(int16_t(0.5f * kPcmFullScale * std::sin(i * 2 * 3.14159265f * 440 / 44100)));
    device->setListener({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    int voice = device->startVoice(clip, 1.0f, false, true, {0, 0, 2}, 1, 20, 0);
    EXPECT_GE(voice, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    device.reset();  // closes the file
    unsetenv("ALSOFT_CONF");

    std::ifstream in(wav, std::ios::binary);
    ASSERT_TRUE(in) << "no wave output written";
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(wav.c_str());
    std::remove(conf.c_str());
    ASSERT_GT(bytes.size(), 44u + 4096u);
    // Somewhere after the header the tone must be there, not silence.
    int loud = 0;
    size_t firstLoud = 0, lastLoud = 0;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
        int16_t s = int16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
        if (std::abs(s) <= 2000) continue;
        if (loud++ == 0) firstLoud = i;
        lastLoud = i;
    }
    EXPECT_GT(loud, 1000);
    // All of the clip is heard, once: a quarter of a second at the file's rate and channel count.
    const int channels = uint8_t(bytes[22]);
    const int rate = uint8_t(bytes[24]) | (uint8_t(bytes[25]) << 8) | (uint8_t(bytes[26]) << 16);
    ASSERT_GT(channels * rate, 0);
    EXPECT_NEAR(double(lastLoud - firstLoud) / 2 / channels / rate, 0.25, 0.01);
}
