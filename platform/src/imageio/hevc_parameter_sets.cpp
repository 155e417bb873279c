#include "hevc_parameter_sets.h"

#include <cstring>

namespace macsim::imageio {
namespace {

constexpr uint8_t kSpsNalType = 33;

// Reads bits of an RBSP (emulation-prevention bytes already removed).
class BitReader {
 public:
  explicit BitReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool ok() const { return ok_; }
  uint32_t bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (pos_ >= bytes_.size() * 8) {
        ok_ = false;
        return 0;
      }
      v = (v << 1) | ((bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1);
      ++pos_;
    }
    return v;
  }
  void skip(size_t n) {
    pos_ += n;
    if (pos_ > bytes_.size() * 8) ok_ = false;
  }
  uint32_t ue() {
    int zeros = 0;
    while (ok_ && bits(1) == 0)
      if (++zeros > 31) return ok_ = false, 0;
    return ((1u << zeros) - 1) + bits(zeros);
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

bool parse_sps(std::span<const uint8_t> nal, CodedSize& size) {
  if (nal.size() < 3 || ((nal[0] >> 1) & 0x3F) != kSpsNalType) return false;
  std::vector<uint8_t> rbsp;
  for (size_t i = 2; i < nal.size(); ++i) {
    if (i >= 4 && nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0) continue;  // emulation prevention
    rbsp.push_back(nal[i]);
  }
  BitReader r(std::move(rbsp));
  r.bits(4);                            // sps_video_parameter_set_id
  const uint32_t subLayers = r.bits(3);  // sps_max_sub_layers_minus1
  r.bits(1);
  r.skip(96);  // general profile, tier and level
  std::vector<bool> profile(subLayers), level(subLayers);
  for (uint32_t i = 0; i < subLayers; ++i) profile[i] = r.bits(1), level[i] = r.bits(1);
  if (subLayers > 0)
    for (uint32_t i = subLayers; i < 8; ++i) r.bits(2);
  for (uint32_t i = 0; i < subLayers; ++i) r.skip((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
  r.ue();  // sps_seq_parameter_set_id
  if (r.ue() == 3) r.bits(1);  // chroma_format_idc, separate_colour_plane_flag
  size.width = r.ue();
  size.height = r.ue();
  return r.ok();
}

uint32_t be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

}  // namespace

std::vector<CodedSize> hevc_coded_sizes(std::span<const uint8_t> file, bool& malformed) {
  std::vector<CodedSize> sizes;
  malformed = false;
  for (size_t at = 0; at + 8 <= file.size(); ++at) {
    if (std::memcmp(file.data() + at, "hvcC", 4) != 0 || at < 4) continue;
    const uint32_t boxSize = (uint32_t{file[at - 4]} << 24) | (uint32_t{file[at - 3]} << 16) | (uint32_t{file[at - 2]} << 8) | file[at - 1];
    const size_t begin = at + 4;
    if (boxSize < 8 + 23 || at - 4 + boxSize > file.size()) {
      malformed = true;
      continue;
    }
    const size_t end = at - 4 + boxSize;
    size_t p = begin + 22;
    const uint32_t arrays = file[p++];
    for (uint32_t a = 0; a < arrays && !malformed; ++a) {
      if (p + 3 > end) {
        malformed = true;
        break;
      }
      const uint8_t type = file[p] & 0x3F;
      const uint32_t count = be16(&file[p + 1]);
      p += 3;
      for (uint32_t n = 0; n < count; ++n) {
        if (p + 2 > end || p + 2 + be16(&file[p]) > end) {
          malformed = true;
          break;
        }
        const uint32_t length = be16(&file[p]);
        CodedSize size{};
        if (type == kSpsNalType) {
          if (parse_sps(file.subspan(p + 2, length), size))
            sizes.push_back(size);
          else
            malformed = true;
        }
        p += 2 + length;
      }
    }
  }
  return sizes;
}

}  // namespace macsim::imageio
