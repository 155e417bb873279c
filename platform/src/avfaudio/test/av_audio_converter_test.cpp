#include <gtest/gtest.h>

#include "macsim/avfaudio.h"
#include "macsim/speech.h"

namespace macsim {
namespace {

const AVAudioFormat kFloat16k(AVAudioCommonFormat::pcmFormatFloat32, 16000, 1, false);
const AVAudioFormat kInt16k(AVAudioCommonFormat::pcmFormatInt16, 16000, 1, true);
const AVAudioFormat kFloat48k(AVAudioCommonFormat::pcmFormatFloat32, 48000, 1, false);

class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override { speech_script::reset(); }
  void TearDown() override { speech_script::reset(); }

  static std::unique_ptr<AVAudioPCMBuffer> floatBuffer(const std::vector<float>& samples) {
    auto buffer = std::make_unique<AVAudioPCMBuffer>(kFloat16k, static_cast<AVAudioFrameCount>(samples.size()));
    buffer->setFrameLength(static_cast<AVAudioFrameCount>(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer->floatChannelData()[0]);
    return buffer;
  }

  // One call with the input handed over once, as the program does.
  static AVAudioConverterOutputStatus convertOnce(AVAudioConverter& converter, const AVAudioPCMBuffer& input,
                                                  AVAudioPCMBuffer& output, std::optional<NSError>& error) {
    bool given = false;
    return converter.convert(output, error, [&](AVAudioPacketCount, AVAudioConverterInputStatus& status) {
      status = given ? AVAudioConverterInputStatus::endOfStream : AVAudioConverterInputStatus::haveData;
      const AVAudioPCMBuffer* result = given ? nullptr : &input;
      given = true;
      return result;
    });
  }
};

TEST_F(ConverterTest, FormatEqualityAndDescription) {
  EXPECT_EQ(kInt16k, AVAudioFormat(AVAudioCommonFormat::pcmFormatInt16, 16000, 1, false));  // mono: layout moot
  EXPECT_FALSE(kFloat16k == kInt16k);
  EXPECT_FALSE(kFloat16k == kFloat48k);
  EXPECT_EQ(kFloat16k.description(), "<AVAudioFormat:  1 ch,  16000 Hz, Float32>");
  EXPECT_EQ(kInt16k.description(), "<AVAudioFormat:  1 ch,  16000 Hz, Int16>");
}

TEST_F(ConverterTest, FloatToInt16AtTheSameRateScalesAndClips) {
  auto converter = AVAudioConverter::make(kFloat16k, kInt16k);
  ASSERT_NE(converter, nullptr);
  std::vector<float> samples = {0.0f, 0.5f, -0.5f, -1.0f, 2.0f, -2.0f, 1000.0f / 32768};
  auto input = floatBuffer(samples);
  AVAudioPCMBuffer output(kInt16k, 7 + 1024);
  std::optional<NSError> error;
  EXPECT_EQ(convertOnce(*converter, *input, output, error), AVAudioConverterOutputStatus::endOfStream);
  EXPECT_FALSE(error);
  ASSERT_EQ(output.frameLength(), 7u);
  std::vector<int16_t> got(output.int16ChannelData()[0], output.int16ChannelData()[0] + 7);
  EXPECT_EQ(got, (std::vector<int16_t>{0, 16384, -16384, -32768, 32767, -32768, 1000}));
}

TEST_F(ConverterTest, ResamplingTripleRateDeliversThreeTimesTheFrames) {
  auto converter = AVAudioConverter::make(kFloat16k, kFloat48k);
  ASSERT_NE(converter, nullptr);
  std::vector<float> samples(16000, 0.25f);
  auto input = floatBuffer(samples);
  AVAudioPCMBuffer output(kFloat48k, 48000 + 1024);
  std::optional<NSError> error;
  EXPECT_EQ(convertOnce(*converter, *input, output, error), AVAudioConverterOutputStatus::endOfStream);
  EXPECT_NEAR(output.frameLength(), 48000.0, 64.0);
  EXPECT_NEAR(output.floatChannelData()[0][24000], 0.25f, 1e-3);
}

TEST_F(ConverterTest, FullOutputStopsWithHaveData) {
  auto converter = AVAudioConverter::make(kFloat16k, kInt16k);
  auto input = floatBuffer(std::vector<float>(100, 0.1f));
  AVAudioPCMBuffer output(kInt16k, 40);
  std::optional<NSError> error;
  EXPECT_EQ(convertOnce(*converter, *input, output, error), AVAudioConverterOutputStatus::haveData);
  EXPECT_EQ(output.frameLength(), 40u);
}

TEST_F(ConverterTest, NoDataNowRunsDry) {
  auto converter = AVAudioConverter::make(kFloat16k, kInt16k);
  AVAudioPCMBuffer output(kInt16k, 40);
  std::optional<NSError> error;
  auto status = converter->convert(output, error, [](AVAudioPacketCount, AVAudioConverterInputStatus& s) {
    s = AVAudioConverterInputStatus::noDataNow;
    return static_cast<const AVAudioPCMBuffer*>(nullptr);
  });
  EXPECT_EQ(status, AVAudioConverterOutputStatus::inputRanDry);
}

TEST_F(ConverterTest, ScriptedFailures) {
  EXPECT_NE(AVAudioConverter::make(kFloat16k, kInt16k), nullptr);
  speech_script::setConverterUnavailable(true);
  EXPECT_EQ(AVAudioConverter::make(kFloat16k, kInt16k), nullptr);
  speech_script::setConverterUnavailable(false);

  auto input = floatBuffer({0.1f});
  struct Case {
    speech_script::ConversionFailure failure;
    bool errorGiven;
  };
  for (Case c : {Case{speech_script::ConversionFailure::withError, true},
                 Case{speech_script::ConversionFailure::withoutError, false}}) {
    speech_script::setConversionFailure(c.failure);
    auto converter = AVAudioConverter::make(kFloat16k, kInt16k);
    AVAudioPCMBuffer output(kInt16k, 1025);
    std::optional<NSError> error;
    EXPECT_EQ(convertOnce(*converter, *input, output, error), AVAudioConverterOutputStatus::error);
    EXPECT_EQ(error.has_value(), c.errorGiven);
  }
  EXPECT_EQ(speech_script::convertersMade(), 3);
}

TEST_F(ConverterTest, InputInAnotherFormatIsAnError) {
  auto converter = AVAudioConverter::make(kFloat16k, kInt16k);
  AVAudioPCMBuffer wrong(kFloat48k, 10);
  wrong.setFrameLength(10);
  AVAudioPCMBuffer output(kInt16k, 1034);
  std::optional<NSError> error;
  EXPECT_EQ(convertOnce(*converter, wrong, output, error), AVAudioConverterOutputStatus::error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description(), "Error Domain=NSOSStatusErrorDomain Code=-50 \"(null)\"");
}

TEST(NSErrorTest, PrintedForm) {
  EXPECT_EQ(NSError("voxlet", 2).description(), "Error Domain=voxlet Code=2 \"(null)\"");
  NSError described("voxlet", 1, {{NSLocalizedDescriptionKey, "no converter to X"}});
  EXPECT_EQ(described.description(),
            "Error Domain=voxlet Code=1 \"no converter to X\" UserInfo={NSLocalizedDescription=no converter to X}");
  EXPECT_EQ(described.localizedDescription(), "no converter to X");
}

}  // namespace
}  // namespace macsim
