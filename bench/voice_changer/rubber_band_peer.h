// Rubber Band's real-time pitch shifter driven block by block, as the comparison peer.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace RubberBand {
class RubberBandStretcher;
}

namespace voice_bench {

enum class PeerEngine { kFaster, kFiner };

class RubberBandPeer {
 public:
  // formant_scale 0 leaves the formants moving with the pitch.
  RubberBandPeer(PeerEngine engine, double pitch_scale, double formant_scale = 0.0);
  ~RubberBandPeer();

  // Feeds one block and appends whatever output is ready.
  void process(const float* block, size_t count, std::vector<float>& output);
  // Output samples that come before the first input sample's output.
  size_t start_delay() const;

 private:
  std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
  std::vector<float> scratch_;
};

}  // namespace voice_bench
