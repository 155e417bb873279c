#include "reference_canceller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processing_config_mapping.h"

namespace sonalith::aec {
namespace {

using Config = aec3::EchoCanceller3Config;

TEST(EchoCancellerRetuneTest, FullVoicePriorityReachesEveryTarget) {
  Config c = ReferenceCanceller::TuneEchoCanceller(1.f, 0.f).config;
  const Config defaults;
  for (const auto* t : {&c.suppressor.normal_tuning, &c.suppressor.nearend_tuning}) {
    EXPECT_FLOAT_EQ(t->mask_lf.enr_transparent, 20.f);
    EXPECT_FLOAT_EQ(t->mask_lf.enr_suppress, 30.f);
    EXPECT_FLOAT_EQ(t->mask_hf.enr_transparent, 10.f);
    EXPECT_FLOAT_EQ(t->mask_hf.enr_suppress, 15.f);
    EXPECT_FLOAT_EQ(t->max_dec_factor_lf, 0.9f);
  }
  EXPECT_EQ(c.suppressor.dominant_nearend_detection.trigger_threshold, 1);
  EXPECT_EQ(c.suppressor.dominant_nearend_detection.hold_duration, 300);
  EXPECT_FLOAT_EQ(c.suppressor.dominant_nearend_detection.enr_threshold, 2.f);
  EXPECT_EQ(c.echo_removal_control.linear_and_stable_echo_path,
            defaults.echo_removal_control.linear_and_stable_echo_path);
  EXPECT_EQ(c.erle.min, defaults.erle.min);
  EXPECT_EQ(c.erle.max_l, defaults.erle.max_l);
  EXPECT_EQ(c.erle.max_h, defaults.erle.max_h);
  EXPECT_EQ(c.ep_strength.echo_can_saturate, defaults.ep_strength.echo_can_saturate);
}

TEST(EchoCancellerRetuneTest, HalfVoicePriority) {
  Config c = ReferenceCanceller::TuneEchoCanceller(0.5f, 0.f).config;
  EXPECT_NEAR(c.suppressor.normal_tuning.mask_lf.enr_transparent, std::sqrt(0.3 * 20), 1e-5);
  EXPECT_NEAR(c.suppressor.normal_tuning.mask_lf.enr_transparent, 2.449f, 5e-4);
  EXPECT_EQ(c.suppressor.dominant_nearend_detection.trigger_threshold, 3);
  EXPECT_EQ(c.suppressor.dominant_nearend_detection.hold_duration, 122);
}

TEST(EchoCancellerRetuneTest, EchoPathStrengths) {
  struct Case {
    float e;
    float erle_min, max_l, max_h;
    bool clamp_to_one, can_saturate;
  } cases[] = {
      {1.f, 4.f, 20.f, 20.f, true, false},
      {0.25f, 1.75f, 8.f, 6.125f, false, true},
      {0.5f, 2.5f, 12.f, 10.75f, true, false},
  };
  const Config defaults;
  for (const Case& k : cases) {
    auto tuned = ReferenceCanceller::TuneEchoCanceller(0.f, k.e);
    const Config& c = tuned.config;
    EXPECT_FALSE(tuned.clamped);
    EXPECT_FLOAT_EQ(c.erle.min, k.erle_min) << k.e;
    EXPECT_FLOAT_EQ(c.erle.max_l, k.max_l) << k.e;
    EXPECT_FLOAT_EQ(c.erle.max_h, k.max_h) << k.e;
    EXPECT_EQ(c.erle.clamp_quality_estimate_to_one, k.clamp_to_one) << k.e;
    EXPECT_EQ(c.ep_strength.echo_can_saturate, k.can_saturate) << k.e;
    EXPECT_EQ(c.ep_strength.use_conservative_tail_frequency_response, k.can_saturate) << k.e;
    EXPECT_FALSE(c.echo_removal_control.has_clock_drift);
    EXPECT_TRUE(c.echo_removal_control.linear_and_stable_echo_path);
    // The suppressor is untouched by the echo-path strength.
    EXPECT_EQ(c.suppressor.normal_tuning.mask_lf.enr_transparent,
              defaults.suppressor.normal_tuning.mask_lf.enr_transparent);
    EXPECT_EQ(c.suppressor.dominant_nearend_detection.hold_duration,
              defaults.suppressor.dominant_nearend_detection.hold_duration);
  }
}

TEST(EchoCancellerRetuneTest, StrengthsAreClampedAndNanIgnored) {
  Config over = ReferenceCanceller::TuneEchoCanceller(3.f, 0.f).config;
  EXPECT_EQ(over.suppressor.dominant_nearend_detection.hold_duration, 300);
  Config nan = ReferenceCanceller::TuneEchoCanceller(std::nanf(""), 1.f).config;
  EXPECT_EQ(nan.suppressor.dominant_nearend_detection.trigger_threshold, 12);
  EXPECT_FLOAT_EQ(nan.erle.max_l, 20.f);
}

TEST(ProcessingConfigMappingTest, AgcValuesAreClampedAndDefaulted) {
  ProcessingConfig config;
  config.agc = AgcSettings{0.f, 80.f, -3.f, 100.f};
  auto mapped = MapProcessingConfig(config).gain_controller2.adaptive_digital;
  EXPECT_EQ(mapped.headroom_db, 1.f);
  EXPECT_EQ(mapped.max_gain_db, 60.f);
  EXPECT_EQ(mapped.initial_gain_db, 0.f);
  EXPECT_EQ(mapped.max_gain_change_db_per_second, 30.f);
  EXPECT_EQ(mapped.max_output_noise_level_dbfs, -50.f);

  config.agc.reset();
  config.auto_gain_control = false;
  config.noise_suppression_level = NoiseSuppressionLevel::VeryHigh;
  auto full = MapProcessingConfig(config);
  EXPECT_FALSE(full.gain_controller2.enabled);
  EXPECT_FALSE(full.gain_controller2.adaptive_digital.enabled);
  EXPECT_EQ(full.gain_controller2.adaptive_digital.headroom_db, 5.f);
  EXPECT_EQ(full.gain_controller2.adaptive_digital.max_gain_db, 50.f);
  EXPECT_EQ(full.gain_controller2.adaptive_digital.initial_gain_db, 15.f);
  EXPECT_EQ(full.gain_controller2.adaptive_digital.max_gain_change_db_per_second, 6.f);
  EXPECT_TRUE(full.noise_suppression.enabled);
  EXPECT_EQ(full.noise_suppression.level, apm::AudioProcessing::Config::NoiseSuppression::kVeryHigh);
  EXPECT_TRUE(full.echo_canceller.enabled);
  EXPECT_FALSE(full.echo_canceller.enforce_high_pass_filtering);
  EXPECT_FALSE(full.high_pass_filter.enabled);
}

TEST(ReferenceCancellerTest, FrameLengthChecksComeBeforeAnyChange) {
  ProcessingConfig config;
  config.noise_suppression_level = NoiseSuppressionLevel::Moderate;
  auto built = ReferenceCanceller::Build(config, 0.f, 0.f);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ReferenceCanceller>>(built));
  auto& aec = *std::get<std::unique_ptr<ReferenceCanceller>>(built);
  EXPECT_STREQ(aec.name(), "webrtc-aec3-reference");
  std::vector<float> in(512, 0.5f), out(480, 7.f);
  auto r = aec.process_capture(in, out);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->ToString(), "FrameLength { expected: 480, got: 512 }");
  EXPECT_EQ(out[0], 7.f);  // untouched
  auto o = aec.process_capture({in.data(), 480}, {out.data(), 479});
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->got, 479u);
  EXPECT_FALSE(aec.metrics().erle_db.has_value());  // no capture frame processed yet
  EXPECT_FALSE(aec.process_capture({in.data(), 480}, out).has_value());
  EXPECT_TRUE(aec.metrics().erle_db.has_value());
  EXPECT_TRUE(aec.set_processing(config));
}

}  // namespace
}  // namespace sonalith::aec
