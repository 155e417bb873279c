#include "voice_changer/voice_changer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace sonalith {
namespace {

std::vector<float> test_tone(size_t count, size_t offset = 0) {
  std::vector<float> out(count);
  for (size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n + offset) / 48000.0;
    out[n] = static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * 210.0 * t) +
                                0.1 * std::sin(2.0 * std::numbers::pi * 1330.0 * t));
  }
  return out;
}

constexpr float kPitch = 12.0f;

// What a fresh engine shifter, set up as a changer sets up its own, makes of the blocks.
std::vector<float> engine_alone(const std::vector<float>& input, const std::vector<size_t>& blocks,
                                float pitch = kPitch) {
  vc_shifter* shifter = vc_create();
  vc_configure(shifter, 2880, 720);
  vc_set_params(shifter, pitch, 0.0f);
  std::vector<float> output(input.size());
  size_t done = 0;
  for (size_t n : blocks) {
    vc_process(shifter, input.data() + done, static_cast<int32_t>(n), output.data() + done,
               static_cast<int32_t>(n));
    done += n;
  }
  vc_destroy(shifter);
  return output;
}

VoiceChanger shifting_changer(float pitch = kPitch) {
  VoiceChanger voice = VoiceChanger::create();
  voice.set_params(pitch, 0.0f);
  return voice;
}

std::vector<float> through(VoiceChanger& voice, const std::vector<float>& input,
                           const std::vector<size_t>& blocks) {
  std::vector<float> output = input;
  size_t done = 0;
  for (size_t n : blocks) {
    voice.process(output.data() + done, n);
    done += n;
  }
  return output;
}

size_t total(const std::vector<size_t>& blocks) {
  size_t sum = 0;
  for (size_t n : blocks) sum += n;
  return sum;
}

class VoiceChangerTest : public ::testing::Test {};

TEST_F(VoiceChangerTest, FadeLengthIsTheEngineLatency) {
  VoiceChanger voice = VoiceChanger::create();
  EXPECT_EQ(voice.fade_len(), 2879u);
  vc_shifter* shifter = vc_create();
  vc_configure(shifter, 2880, 720);
  EXPECT_EQ(voice.fade_len(), static_cast<uint64_t>(vc_input_latency(shifter) + vc_output_latency(shifter)));
  vc_destroy(shifter);
  EXPECT_EQ(voice.fade_pos(), 0u);
  EXPECT_EQ(voice.buffer_samples(), 0u);
}

TEST_F(VoiceChangerTest, CrossFadesFromDryToWetAcrossBlocks) {
  const std::vector<size_t> blocks = {480, 1000, 7, 1500, 480, 480};
  const std::vector<float> input = test_tone(total(blocks));
  VoiceChanger voice = shifting_changer();
  voice.start();
  const std::vector<float> output = through(voice, input, blocks);
  EXPECT_EQ(voice.fade_pos(), input.size());

  const std::vector<float> wet = engine_alone(input, blocks);
  const float fade_len = static_cast<float>(voice.fade_len());
  for (size_t p = 0; p < input.size(); ++p) {
    const float h = p < voice.fade_len() ? static_cast<float>(p) / fade_len : 1.0f;
    ASSERT_EQ(output[p], (1.0f - h) * input[p] + h * wet[p]) << p;
  }
  EXPECT_EQ(output[0], input[0]);  // weight 0 on the engine at the switch-on
  for (size_t p = voice.fade_len(); p < input.size(); ++p) ASSERT_EQ(output[p], wet[p]) << p;
}

TEST_F(VoiceChangerTest, EmptyBlockChangesNothing) {
  VoiceChanger voice = VoiceChanger::create();
  std::vector<float> block = test_tone(480);
  voice.process(block.data(), block.size());
  const uint64_t fade_pos = voice.fade_pos();
  std::vector<float> untouched = {0.5f};
  voice.process(untouched.data(), 0);
  voice.process(nullptr, 0);
  EXPECT_EQ(untouched[0], 0.5f);
  EXPECT_EQ(voice.fade_pos(), fade_pos);
  EXPECT_EQ(voice.buffer_samples(), 480u);
}

TEST_F(VoiceChangerTest, BuffersGrowToTheLongestBlockAndNeverShrink) {
  const std::vector<size_t> blocks = {480, 2000, 100, 480, 3000, 5};
  const std::vector<size_t> expected_sizes = {480, 2000, 2000, 2000, 3000, 3000};
  const std::vector<float> input = test_tone(total(blocks));
  VoiceChanger voice = shifting_changer();
  voice.start();
  std::vector<float> output = input;
  size_t done = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    voice.process(output.data() + done, blocks[i]);
    done += blocks[i];
    EXPECT_EQ(voice.buffer_samples(), expected_sizes[i]) << i;
  }
  // Shorter blocks after longer ones use only their own samples.
  const std::vector<float> wet = engine_alone(input, blocks);
  for (size_t p = voice.fade_len(); p < input.size(); ++p) ASSERT_EQ(output[p], wet[p]) << p;
}

TEST_F(VoiceChangerTest, StartRestartsTheFadeAndClearsTheEngine) {
  const std::vector<size_t> blocks(10, 480);
  VoiceChanger voice = shifting_changer();
  voice.start();
  through(voice, test_tone(4800), blocks);

  voice.start();
  EXPECT_EQ(voice.fade_pos(), 0u);
  const std::vector<float> input = test_tone(4800, 999);
  const std::vector<float> output = through(voice, input, blocks);
  const std::vector<float> wet = engine_alone(input, blocks);
  EXPECT_EQ(output[0], input[0]);
  for (size_t p = voice.fade_len(); p < input.size(); ++p) ASSERT_EQ(output[p], wet[p]) << p;
}

// Two send chains (a call and a preview) must not hear each other: blocks of two changers,
// interleaved, each come out as that changer's input alone would.
TEST_F(VoiceChangerTest, InterleavedChangersKeepTheirSignalsApart) {
  const std::vector<size_t> blocks(12, 480);
  VoiceChanger call = shifting_changer(5.0f);
  VoiceChanger preview = shifting_changer(-7.0f);
  call.start();
  preview.start();
  const std::vector<float> call_input = test_tone(total(blocks));
  const std::vector<float> preview_input(total(blocks), 0.0f);
  std::vector<float> call_output = call_input;
  std::vector<float> preview_output = preview_input;
  size_t done = 0;
  for (size_t n : blocks) {
    call.process(call_output.data() + done, n);
    preview.process(preview_output.data() + done, n);
    done += n;
  }
  EXPECT_EQ(preview_output, preview_input) << "the preview carries the call's microphone";
  const std::vector<float> wet = engine_alone(call_input, blocks, 5.0f);
  for (size_t p = call.fade_len(); p < call_input.size(); ++p) ASSERT_EQ(call_output[p], wet[p]) << p;
}

TEST_F(VoiceChangerTest, CreatingASecondChangerLeavesTheFirstAlone) {
  const std::vector<size_t> blocks(10, 480);
  const std::vector<float> input = test_tone(2 * total(blocks));
  VoiceChanger first = shifting_changer();
  first.start();
  std::vector<float> output = input;
  first.process(output.data(), total(blocks));
  VoiceChanger second = shifting_changer(-12.0f);
  second.start();
  first.process(output.data() + total(blocks), total(blocks));
  const std::vector<float> wet = engine_alone(input, {total(blocks), total(blocks)});
  for (size_t p = first.fade_len(); p < input.size(); ++p) ASSERT_EQ(output[p], wet[p]) << p;
}

}  // namespace
}  // namespace sonalith
