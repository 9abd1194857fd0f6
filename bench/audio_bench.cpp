// The mixer's cost per second of sound: silence (the limiter and the meters alone), each music
// loop, and a busy second of the boss fight (its music under shots, kills and eggs). A second
// of sound costing t seconds takes a share t of one core; the ratios to silence show what the
// music and the effects add. Also what making every sound costs when the device opens.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/audio/music.h"
#include "engine/audio/synth.h"

namespace duckrail {
namespace {

constexpr int kRate = 44100;

std::unique_ptr<SoundMixer> MakeMixer() {
  auto mixer = std::make_unique<SoundMixer>(kRate);
  for (const std::string& name : SynthSoundNames()) {
    const std::vector<std::int16_t> pcm = SynthesizeSound(name, kRate);
    std::vector<float> samples(pcm.begin(), pcm.end());
    for (float& s : samples) s /= 32767.0f;
    mixer->AddSound(name, std::move(samples));
  }
  for (const std::string& name : MusicNames()) mixer->AddMusic(name, ComposeMusic(name));
  return mixer;
}

// Mixes one second into a stereo 16-bit buffer, in the device's 1,024-frame blocks.
void MixOneSecond(SoundMixer& mixer, std::vector<std::int16_t>& block) {
  for (int done = 0; done < kRate; done += 1024) mixer.Render(block, 2);
}

// What the device's opening spends on the sounds: every effect synthesised, every loop written.
void BM_MakeEverySound(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MakeMixer());
}
BENCHMARK(BM_MakeEverySound)->Unit(benchmark::kMillisecond);

void BM_MixOneSecondOfSilence(benchmark::State& state) {
  auto mixer = MakeMixer();
  std::vector<std::int16_t> block(2048);
  for (auto _ : state) MixOneSecond(*mixer, block);
}
BENCHMARK(BM_MixOneSecondOfSilence)->Unit(benchmark::kMicrosecond);

void BM_MixOneSecondOfMusic(benchmark::State& state) {
  const std::string& mood = MusicNames()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(mood);
  auto mixer = MakeMixer();
  mixer->PlayMusic(mood);
  std::vector<std::int16_t> block(2048);
  for (auto _ : state) MixOneSecond(*mixer, block);
}
BENCHMARK(BM_MixOneSecondOfMusic)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The boss's music with three shots, two kills, two eggs and a hit starting in every second.
void BM_MixABusySecondOfTheBossFight(benchmark::State& state) {
  auto mixer = MakeMixer();
  mixer->PlayMusic("boss");
  std::vector<std::int16_t> block(2048);
  for (auto _ : state) {
    for (const char* name :
         {"shot", "shot", "shot", "quack", "quack", "throw", "throw", "strike"}) {
      mixer->Play(name, 1.0f, 1.0f, SoundBus::Effects);
    }
    MixOneSecond(*mixer, block);
  }
  state.counters["clipped"] = static_cast<double>(mixer->Meter().clippedSamples);
}
BENCHMARK(BM_MixABusySecondOfTheBossFight)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace duckrail

BENCHMARK_MAIN();
