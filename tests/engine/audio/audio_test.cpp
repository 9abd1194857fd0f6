/*
 * Checks the synthesised sounds as plain samples, then the audio module that plays them by name.
 * The fixture points SDL at its dummy driver, and each device test installs the module into an
 * engine and drives it through the static Audio calls. Play returns whether the sound was started,
 * so the tests read false as dropped. Pause and mute are flags behind those static calls, which is
 * why the fixture clears them after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace duckrail {
namespace {

TEST(Synth, EverySoundIsShortLoudAndBounded) {
  for (const std::string& name : SynthSoundNames()) {
    SCOPED_TRACE(name);
    const auto pcm = SynthesizeSound(name, 22050);
    ASSERT_FALSE(pcm.empty());
    EXPECT_LE(pcm.size(), 22050u * 2);  // under two seconds
    int peak = 0;
    for (std::int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 20000);
    EXPECT_LT(std::abs(static_cast<int>(pcm.back())), 200);  // faded out: no click at the end
  }
  EXPECT_TRUE(SynthesizeSound("moo", 22050).empty());
  // The same sound twice is the same sound (its noise has its own seed).
  EXPECT_EQ(SynthesizeSound("splash", 22050), SynthesizeSound("splash", 22050));
  const auto wav = WavFile({1, -1}, 8000);
  // A 44-byte header plus two 16-bit samples makes 48 bytes.
  EXPECT_EQ(wav.size(), 48u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
}

class AudioDevice : public ::testing::Test {
 protected:
  AudioDevice() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  // The destructor body runs before the engine member is destroyed, so these calls still have the
  // engine behind them. A driver name left in the environment would carry over into the next test
  // of the same process.
  ~AudioDevice() override {
    Audio::SetPaused(false);
    Audio::SetMuted(false);
    unsetenv("SDL_AUDIODRIVER");
  }
  Engine engine;
};

TEST_F(AudioDevice, PlaysByNameWithTheDummyDriverAndHonoursThePauseFlag) {
  AudioModule& audio = InstallAudio(engine);
  ASSERT_TRUE(audio.IsOpen());
  EXPECT_EQ(audio.DriverName(), "dummy");
  // Compares the counts so that a synthesised sound that failed to load shows up here.
  EXPECT_EQ(audio.SoundNames().size(), SynthSoundNames().size());
  EXPECT_TRUE(Audio::Available());

  EXPECT_TRUE(Audio::Play("quack"));
  EXPECT_GE(audio.PlayingCount(), 1);
  LogCapture log;
  EXPECT_FALSE(Audio::Play("moo"));
  EXPECT_TRUE(log.Contains("warning: audio: no sound 'moo'"));

  EXPECT_FALSE(Audio::IsPaused());
  Audio::SetPaused(true);
  EXPECT_TRUE(Audio::IsPaused());
  EXPECT_FALSE(Audio::Play("shot"));  // dropped while paused
  Audio::SetPaused(false);
  EXPECT_TRUE(Audio::Play("shot"));
}

TEST_F(AudioDevice, MuteStopsWhatPlaysDropsNewSoundsAndOutlivesAPause) {
  AudioModule& audio = InstallAudio(engine);
  ASSERT_TRUE(audio.IsOpen());
  ASSERT_TRUE(Audio::Play("quack"));
  ASSERT_GE(audio.PlayingCount(), 1);
  Audio::SetMuted(true);
  EXPECT_TRUE(Audio::IsMuted());
  EXPECT_EQ(audio.PlayingCount(), 0);
  EXPECT_FALSE(Audio::Play("shot"));
  // A pause and its resume leave the player's mute alone.
  Audio::SetPaused(true);
  Audio::SetPaused(false);
  EXPECT_TRUE(Audio::IsMuted());
  EXPECT_FALSE(Audio::Play("shot"));
  Audio::SetMuted(false);
  EXPECT_TRUE(Audio::Play("shot"));
}

TEST_F(AudioDevice, NoDeviceAtAllLogsOneLineAndPlaysNothing) {
  // Replaces the fixture's dummy setting before InstallAudio runs; with the fallback off there is
  // no second driver to try.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  LogCapture log;
  AudioOptions options;
  options.fallbackToDummy = false;
  AudioModule& audio = InstallAudio(engine, options);
  EXPECT_FALSE(audio.IsOpen());
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.ContainsFragment("audio: no sound device"));
  EXPECT_FALSE(Audio::Play("quack"));
  EXPECT_FALSE(Audio::Available());
  // The pause flag works without a device.
  Audio::SetPaused(true);
  EXPECT_TRUE(Audio::IsPaused());
}

TEST_F(AudioDevice, FallsBackToTheDummyDriverWhenTheDeviceCannotOpen) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // The default options leave the fallback on, so the same bad driver name still ends in an open
  // device that accepts sounds.
  AudioModule& audio = InstallAudio(engine);
  ASSERT_TRUE(audio.IsOpen());
  EXPECT_EQ(audio.DriverName(), "dummy");
  EXPECT_TRUE(Audio::Play("pop"));
}

TEST_F(AudioDevice, ADeferredDeviceOpensOnlyWhenAskedAndOnce) {
  AudioOptions options;
  options.deferred = true;
  AudioModule& audio = InstallAudio(engine, options);
  EXPECT_FALSE(audio.IsOpen());
  EXPECT_FALSE(Audio::Play("quack"));  // asked for before the device: dropped
  audio.OpenDevice();
  ASSERT_TRUE(audio.IsOpen());
  EXPECT_EQ(audio.DriverName(), "dummy");
  EXPECT_TRUE(Audio::Play("shot"));
  // Taken before the second call, because reopening the device would cut the shot off and lower
  // this count.
  const int playing = audio.PlayingCount();
  audio.OpenDevice();  // a second call changes nothing: the sound goes on
  EXPECT_TRUE(audio.IsOpen());
  EXPECT_EQ(audio.PlayingCount(), playing);

  AudioOptions silent;
  silent.disabled = true;
  silent.deferred = true;
  Engine other;
  // A second engine gets a module of its own. Disabled wins over deferred, so even an explicit
  // OpenDevice leaves it closed.
  AudioModule& none = InstallAudio(other, silent);
  none.OpenDevice();
  EXPECT_FALSE(none.IsOpen());
}

}  // namespace
}  // namespace duckrail
