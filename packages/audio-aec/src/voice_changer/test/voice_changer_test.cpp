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

// What the engine alone makes of the blocks, starting from a cleared history.
std::vector<float> engine_alone(const std::vector<float>& input, const std::vector<size_t>& blocks) {
  vc_reset();
  std::vector<float> output(input.size());
  size_t done = 0;
  for (size_t n : blocks) {
    vc_process(input.data() + done, static_cast<int32_t>(n), output.data() + done,
               static_cast<int32_t>(n));
    done += n;
  }
  return output;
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

class VoiceChangerTest : public ::testing::Test {
 protected:
  void SetUp() override { vc_set_params(12.0f, 0.0f); }
};

TEST_F(VoiceChangerTest, FadeLengthIsTheEngineLatency) {
  VoiceChanger voice = VoiceChanger::create();
  EXPECT_EQ(voice.fade_len(), 2879u);
  EXPECT_EQ(voice.fade_len(), static_cast<uint64_t>(vc_input_latency() + vc_output_latency()));
  EXPECT_EQ(voice.fade_pos(), 0u);
  EXPECT_EQ(voice.buffer_samples(), 0u);
}

TEST_F(VoiceChangerTest, CrossFadesFromDryToWetAcrossBlocks) {
  const std::vector<size_t> blocks = {480, 1000, 7, 1500, 480, 480};
  const std::vector<float> input = test_tone(total(blocks));
  VoiceChanger voice = VoiceChanger::create();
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
  VoiceChanger voice = VoiceChanger::create();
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
  VoiceChanger voice = VoiceChanger::create();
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

TEST_F(VoiceChangerTest, SecondAdapterReconfiguresTheSharedEngine) {
  const std::vector<size_t> blocks(10, 480);
  VoiceChanger first = VoiceChanger::create();
  first.start();
  through(first, test_tone(4800), blocks);  // past the fade: the output is the engine's alone

  VoiceChanger second = VoiceChanger::create();
  EXPECT_EQ(second.fade_len(), first.fade_len());
  const std::vector<float> input = test_tone(4800, 123);
  const std::vector<float> output = through(first, input, blocks);
  // The first chain now hears an engine cleared by the second one's creation, still shifting.
  EXPECT_EQ(output, engine_alone(input, blocks));
  vc_set_params(0.0f, 0.0f);
  EXPECT_NE(output, engine_alone(input, blocks));
}

}  // namespace
}  // namespace sonalith
