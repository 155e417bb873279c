#include "aec_error.h"

#include <gtest/gtest.h>

#include <vector>

#include "standalone_canceller.h"

namespace sonalith::aec {
namespace {

TEST(AecErrorTest, PrintedForms) {
  struct Case {
    AecError error;
    const char* printed;
  } cases[] = {
      {AecError::Build("BadParameter"), "Build(\"BadParameter\")"},
      {AecError::Process("a \"b\" \\ c\n\t"), "Process(\"a \\\"b\\\" \\\\ c\\n\\t\")"},
      {AecError::Process(std::string("x\x01", 2)), "Process(\"x\\u{1}\")"},
      {AecError::FrameLength(480, 512), "FrameLength { expected: 480, got: 512 }"},
      {AecError::FrameLength(480, 0), "FrameLength { expected: 480, got: 0 }"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.ToString(), c.printed);
}

TEST(StandaloneCancellerTest, FrameLengthsAndMetricsPresence) {
  auto built = EchoCanceller::Create();
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<EchoCanceller>>(built));
  auto& aec = *std::get<std::unique_ptr<EchoCanceller>>(built);
  EXPECT_EQ(aec.frame_samples(), 480u);
  EXPECT_STREQ(aec.name(), "aec3-standalone");
  EXPECT_FALSE(aec.set_processing({}));

  std::vector<float> frame(481, 0.f), out(480, 0.f);
  for (size_t n : {479u, 481u}) {
    auto r = aec.handle_render({frame.data(), n});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->ToString(), "FrameLength { expected: 480, got: " + std::to_string(n) + " }");
    auto c = aec.process_capture({frame.data(), n}, out);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->got, n);
  }
  EXPECT_FALSE(aec.handle_render({frame.data(), 480}).has_value());
  AecMetrics before = aec.metrics();
  EXPECT_FALSE(before.erle_db || before.erl_db || before.delay_ms);
  EXPECT_FALSE(aec.process_capture({frame.data(), 480}, out).has_value());
  AecMetrics after = aec.metrics();
  EXPECT_TRUE(after.erle_db.has_value());
  EXPECT_TRUE(after.erl_db.has_value());
  EXPECT_FALSE(after.delay_ms.has_value());  // no delay found in silence
}

}  // namespace
}  // namespace sonalith::aec
