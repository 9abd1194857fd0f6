// The game's sound effects, made from simple waveforms at start-up (no sound files).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace duckrail {

/// The names of the synthesised sounds.
const std::vector<std::string>& SynthSoundNames();
/// Mono 16-bit samples of a named sound at `sampleRate`; empty for an unknown name.
std::vector<std::int16_t> SynthesizeSound(std::string_view name, int sampleRate);
/// The samples wrapped as a WAV file in memory (mono, 16-bit PCM).
std::vector<std::uint8_t> WavFile(const std::vector<std::int16_t>& samples, int sampleRate);

}  // namespace duckrail
