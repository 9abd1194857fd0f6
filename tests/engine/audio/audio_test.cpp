#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/audio.h"
#include "engine/audio/mixer.h"
#include "engine/audio/music.h"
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

// --- the mixer ---

constexpr int kRate = 22050;

std::vector<float> Tone(float seconds, float amplitude) {
  std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = amplitude * (i % 40 < 20 ? 1.0f : -1.0f);
  return s;
}

float PeakOf(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  return peak;
}

TEST(Mixer, ManyLoudSoundsAtOnceAreLimitedBelowFullScale) {
  SoundMixer mixer(kRate);
  mixer.AddSound("loud", Tone(0.5f, 1.0f));
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(mixer.Play("loud", 1.0f, 1.0f, SoundBus::Effects));
  mixer.PlayMusic("none");  // an unknown loop plays nothing
  std::vector<std::int16_t> out(static_cast<std::size_t>(kRate) * 2);
  mixer.Render(out, 2);
  const MixMeter meter = mixer.Meter();
  EXPECT_EQ(meter.frames, kRate);
  EXPECT_GT(meter.mixPeak, 5.0f);  // twelve at half scale sum far past full scale...
  EXPECT_GT(meter.overSamples, 0);
  EXPECT_EQ(meter.clippedSamples, 0);  // ...and none of it reaches the output
  EXPECT_LE(meter.peak, SoundMixer::kCeiling + 1e-4f);
  int loudest = 0;
  for (std::int16_t s : out) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
  EXPECT_GT(loudest, 25000);
  EXPECT_LT(loudest, 32767);
  EXPECT_EQ(out[0], out[1]);           // both sides carry the mix
  EXPECT_EQ(mixer.PlayingCount(), 0);  // half a second long: done within the second
}

TEST(Mixer, HoldKeepsEffectsAndMusicWhereTheyAreButNotTheInterface) {
  SoundMixer mixer(kRate);
  mixer.AddSound("long", Tone(2.0f, 0.5f));
  mixer.AddSound("click", Tone(0.05f, 0.5f));
  for (const std::string& name : MusicNames()) mixer.AddMusic(name, ComposeMusic(name));
  ASSERT_TRUE(mixer.Play("long", 1.0f, 1.0f, SoundBus::Effects));
  mixer.PlayMusic("play");
  mixer.SetHeld(true);
  EXPECT_FALSE(mixer.Play("long", 1.0f, 1.0f, SoundBus::Effects));  // dropped while held
  ASSERT_TRUE(mixer.Play("click", 1.0f, 1.0f, SoundBus::Interface));
  std::vector<float> out(static_cast<std::size_t>(kRate));
  mixer.RenderFloat(out, 1);
  EXPECT_GT(PeakOf(std::vector<float>(out.begin(), out.begin() + 100)), 0.1f);  // the click
  EXPECT_EQ(PeakOf(std::vector<float>(out.begin() + kRate / 10, out.end())), 0.0f);
  EXPECT_EQ(mixer.PlayingCount(), 1);  // the long one waits
  mixer.SetHeld(false);
  mixer.RenderFloat(out, 1);
  EXPECT_GT(PeakOf(out), 0.1f);
  // Mute stops what plays and drops what comes; the music is silent until unmuted.
  mixer.SetMuted(true);
  EXPECT_EQ(mixer.PlayingCount(), 0);
  EXPECT_FALSE(mixer.Play("click", 1.0f, 1.0f, SoundBus::Interface));
  mixer.RenderFloat(out, 1);
  EXPECT_EQ(PeakOf(out), 0.0f);
  mixer.SetMuted(false);
  mixer.RenderFloat(out, 1);
  EXPECT_GT(PeakOf(out), 0.01f);
  EXPECT_EQ(mixer.Music(), "play");
}

TEST(Mixer, PitchVolumeAndOddValues) {
  SoundMixer mixer(kRate);
  mixer.AddSound("beep", Tone(0.4f, 1.0f));
  EXPECT_FALSE(mixer.Play("moo", 1.0f, 1.0f, SoundBus::Effects));
  EXPECT_FALSE(mixer.Play("beep", std::nanf(""), 1.0f, SoundBus::Effects));
  EXPECT_FALSE(mixer.Play("beep", 0.0f, 1.0f, SoundBus::Effects));
  // A pitch of 2 plays twice as fast: done in 0.2 s; an odd pitch plays at the normal rate.
  ASSERT_TRUE(mixer.Play("beep", 0.5f, 2.0f, SoundBus::Effects));
  ASSERT_TRUE(mixer.Play("beep", 0.5f, std::nanf(""), SoundBus::Effects));
  mixer.Advance(kRate / 4);
  EXPECT_EQ(mixer.PlayingCount(), 1);
  mixer.Advance(kRate / 4);
  EXPECT_EQ(mixer.PlayingCount(), 0);
  // Volume scales: a quarter-volume beep peaks at a quarter of a full one (the bus gain apart).
  SoundMixer quiet(kRate), full(kRate);
  quiet.AddSound("beep", Tone(0.1f, 1.0f));
  full.AddSound("beep", Tone(0.1f, 1.0f));
  quiet.Play("beep", 0.25f, 1.0f, SoundBus::Effects);
  full.Play("beep", 1.0f, 1.0f, SoundBus::Effects);
  quiet.Advance(kRate / 10);
  full.Advance(kRate / 10);
  EXPECT_NEAR(quiet.Meter().peak * 4.0f, full.Meter().peak, 1e-3f);
  for (int i = 0; i < SoundMixer::kVoices; ++i) full.Play("beep", 1.0f, 1.0f, SoundBus::Effects);
  EXPECT_FALSE(full.Play("beep", 1.0f, 1.0f, SoundBus::Effects));  // every voice busy
}

TEST(Music, EveryLoopIsSteadyQuietUnderTheEffectsAndGoesRound) {
  for (const std::string& name : MusicNames()) {
    SCOPED_TRACE(name);
    const auto piece = ComposeMusic(name);
    ASSERT_TRUE(piece);
    EXPECT_EQ(ComposeMusic(name)->notes.size(), piece->notes.size());
    const float seconds = piece->beats * 60.0f / piece->bpm;
    EXPECT_GT(seconds, 20.0f);  // long enough not to tire
    SoundMixer mixer(kRate);
    mixer.AddMusic(name, piece);
    mixer.PlayMusic(name);
    // Two rounds: every half second holds sound (no gap, also where the loop starts again).
    const int half = kRate / 2;
    std::vector<float> out(static_cast<std::size_t>(half));
    mixer.Advance(half);  // past the fade in
    const int blocks = static_cast<int>(2.0f * seconds / 0.5f);
    float quietest = 1.0f;
    for (int b = 0; b < blocks; ++b) {
      mixer.RenderFloat(out, 1);
      quietest = std::min(quietest, PeakOf(out));
    }
    EXPECT_GT(quietest, 0.02f);
    EXPECT_LT(mixer.Meter().peak, 0.4f);  // well under one effect's level
    EXPECT_GT(mixer.Meter().peak, 0.1f);
  }
  EXPECT_FALSE(ComposeMusic("moo"));
}

TEST(Music, ChangingTheMoodCrossFades) {
  SoundMixer mixer(kRate);
  for (const std::string& name : MusicNames()) mixer.AddMusic(name, ComposeMusic(name));
  mixer.PlayMusic("menu");
  mixer.Advance(kRate * 2);
  mixer.PlayMusic("boss");
  EXPECT_EQ(mixer.Music(), "boss");
  std::vector<float> out(static_cast<std::size_t>(kRate / 10));
  float quietest = 1.0f;
  for (int i = 0; i < 20; ++i) {  // the two seconds around the change never fall silent
    mixer.RenderFloat(out, 1);
    quietest = std::min(quietest, PeakOf(out));
  }
  EXPECT_GT(quietest, 0.02f);
  mixer.PlayMusic("");
  EXPECT_EQ(mixer.Music(), "");
  mixer.Advance(kRate * 2);
  mixer.RenderFloat(out, 1);
  EXPECT_EQ(PeakOf(out), 0.0f);
}

class AudioDevice : public ::testing::Test {
 protected:
  AudioDevice() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  ~AudioDevice() override {
    Audio::SetPaused(false);
    Audio::SetMuted(false);
    Audio::PlayMusic("");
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

TEST_F(AudioDevice, TheFramesCuesAndTheMetersTellWhatWasHeard) {
  AudioOptions options;
  options.disabled = true;
  options.mixWithoutDevice = true;
  options.frequency = kRate;
  AudioModule& audio = InstallAudio(engine, options);
  EXPECT_FALSE(audio.IsOpen());
  ASSERT_TRUE(audio.IsMixing());
  engine.Step(1.0f / 60.0f);
  EXPECT_TRUE(Audio::FrameCues().empty());
  EXPECT_TRUE(Audio::Play("shot"));
  EXPECT_TRUE(Audio::Play("quack", 0.5f, 1.2f));
  EXPECT_EQ(Audio::FrameCues(), (std::vector<std::string>{"shot", "quack"}));
  engine.Step(1.0f / 60.0f);  // a new frame begins with no cues
  EXPECT_TRUE(Audio::FrameCues().empty());
  for (int i = 0; i < 30; ++i) engine.Step(1.0f / 60.0f);
  const MixMeter meter = Audio::Meter();
  EXPECT_NEAR(static_cast<double>(meter.frames), 32.0 * kRate / 60.0, 2.0);
  EXPECT_GT(meter.peak, 0.2f);
  EXPECT_EQ(meter.clippedSamples, 0);
  // Paused and muted sounds are still listed (the game asked), but not heard.
  Audio::SetMuted(true);
  EXPECT_FALSE(Audio::Play("hit"));
  EXPECT_EQ(Audio::FrameCues(), (std::vector<std::string>{"hit"}));
  // The music asked for before a mixer exists starts with it; an odd frame time mixes nothing.
  Audio::SetMuted(false);
  Audio::PlayMusic("menu");
  EXPECT_EQ(Audio::Music(), "menu");
  const std::int64_t before = Audio::Meter().frames;
  engine.Step(std::nanf(""));
  EXPECT_EQ(Audio::Meter().frames, before);
}

TEST_F(AudioDevice, WithoutAMixerTheCuesAreListedAndTheMetersStayAtZero) {
  AudioOptions options;
  options.disabled = true;
  InstallAudio(engine, options);
  Audio::PlayMusic("boss");
  EXPECT_FALSE(Audio::Play("shot"));
  EXPECT_FALSE(Audio::PlayInterface("click"));
  EXPECT_EQ(Audio::FrameCues(), (std::vector<std::string>{"shot", "click"}));
  engine.Step(1.0f / 60.0f);
  const MixMeter meter = Audio::Meter();
  EXPECT_EQ(meter.frames, 0);
  EXPECT_EQ(meter.peak, 0.0f);
  EXPECT_EQ(Audio::Music(), "boss");
}

TEST_F(AudioDevice, InterfaceSoundsPlayWhilePaused) {
  InstallAudio(engine);
  ASSERT_TRUE(Audio::Available());
  Audio::SetPaused(true);
  EXPECT_FALSE(Audio::Play("shot"));
  EXPECT_TRUE(Audio::PlayInterface("click"));
  Audio::SetMuted(true);
  EXPECT_FALSE(Audio::PlayInterface("click"));
}

}  // namespace
}  // namespace duckrail
