// libavformat reads through our own I/O context on the descriptor, so the file is never reopened
// by name; the demuxers and decoders are limited to what the platform's movie reader handles.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}
#include <unistd.h>

#include <cmath>
#include <memory>
#include <mutex>

#include "movie_frame_reader.h"

namespace macsim::avfoundation {
namespace {

constexpr int kIoBufferBytes = 64 * 1024;
constexpr int kDecoderThreads = 2;
constexpr int kMaxPacketsRead = 4096;  // a frame that has not come by then is not coming
constexpr const char* kFormatWhitelist = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr const char* kCodecWhitelist = "hevc,h264";

int read_packet(void* opaque, uint8_t* buffer, int size) {
  const int fd = *static_cast<int*>(opaque);
  for (;;) {
    const ssize_t n = ::read(fd, buffer, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AVERROR(errno);
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
  }
}

int64_t seek(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  if (whence == AVSEEK_SIZE) {
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, here, SEEK_SET);
    return end;
  }
  return ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
}

struct FormatDeleter {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct IoDeleter {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleDeleter {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// Degrees clockwise to turn the stored frame upright (0, 90, 180 or 270).
int display_rotation(const AVStream* stream) {
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!matrix || size < 9 * sizeof(int32_t)) return 0;
  const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
  if (std::isnan(counterClockwise)) return 0;
  int degrees = static_cast<int>(std::lround(-counterClockwise / 90.0)) * 90;
  return ((degrees % 360) + 360) % 360;
}

int sws_colorspace(AVColorSpace space) {
  switch (space) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_BT470BG: return SWS_CS_ITU601;
    default: return SWS_CS_DEFAULT;
  }
}

std::optional<imageio::Raster> to_raster(const AVFrame* frame, size_t width, size_t height) {
  std::unique_ptr<SwsContext, ScaleDeleter> sws(sws_getContext(frame->width, frame->height,
                                                                static_cast<AVPixelFormat>(frame->format),
                                                                static_cast<int>(width), static_cast<int>(height),
                                                                AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr));
  if (!sws) return std::nullopt;
  const int* coefficients = sws_getCoefficients(sws_colorspace(frame->colorspace));
  const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
  sws_setColorspaceDetails(sws.get(), coefficients, fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                           1 << 16);
  imageio::Raster raster{width, height, std::vector<uint8_t>(width * height * 4)};
  uint8_t* planes[4] = {raster.rgba.data(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(width * 4), 0, 0, 0};
  if (sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) != static_cast<int>(height))
    return std::nullopt;
  return raster;
}

}  // namespace

std::optional<Frame> read_movie_frame(int fd, const FrameRequest& request, std::string& error) {
  // The file is untrusted: libav's complaints about it are not the process's output.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  int descriptor = fd;
  auto* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  if (!ioBuffer) return error = "out of memory", std::nullopt;
  std::unique_ptr<AVIOContext, IoDeleter> io(
      avio_alloc_context(ioBuffer, kIoBufferBytes, 0, &descriptor, read_packet, nullptr, seek));
  if (!io) {
    av_free(ioBuffer);
    return error = "out of memory", std::nullopt;
  }
  AVFormatContext* rawFormat = avformat_alloc_context();
  if (!rawFormat) return error = "out of memory", std::nullopt;
  rawFormat->pb = io.get();
  rawFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kFormatWhitelist, 0);
  av_dict_set(&options, "codec_whitelist", kCodecWhitelist, 0);
  const int opened = avformat_open_input(&rawFormat, nullptr, nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return error = "not a movie", std::nullopt;  // rawFormat was freed by the failure
  std::unique_ptr<AVFormatContext, FormatDeleter> format(rawFormat);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) return error = "no stream information", std::nullopt;
  const AVCodec* codec = nullptr;
  const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (streamIndex < 0 || !codec) return error = "no video track", std::nullopt;
  AVStream* stream = format->streams[streamIndex];
  const AVCodecParameters* par = stream->codecpar;
  if (par->codec_id != AV_CODEC_ID_HEVC && par->codec_id != AV_CODEC_ID_H264) return error = "unsupported codec", std::nullopt;
  if (par->width <= 0 || par->height <= 0 ||
      !imageio::size_allowed(static_cast<uint64_t>(par->width), static_cast<uint64_t>(par->height)))
    return error = "frame size out of range", std::nullopt;

  std::unique_ptr<AVCodecContext, CodecDeleter> decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), par) < 0) return error = "decoder", std::nullopt;
  decoder->max_pixels = static_cast<int64_t>(kImageIOMaxPixels);
  // Slice threads only: frame threads would decode frames ahead that are never wanted, each with
  // its own full-size buffers.
  decoder->thread_type = FF_THREAD_SLICE;
  decoder->thread_count = kDecoderThreads;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return error = "decoder", std::nullopt;

  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  if (!packet || !frame) return error = "out of memory", std::nullopt;
  const double timeBase = av_q2d(stream->time_base);
  const int64_t startPts = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  bool draining = false;
  for (int packets = 0; packets < kMaxPacketsRead;) {
    int received = avcodec_receive_frame(decoder.get(), frame.get());
    if (received == 0) {
      const int64_t pts = frame->best_effort_timestamp == AV_NOPTS_VALUE ? startPts : frame->best_effort_timestamp;
      const double seconds = (pts - startPts) * timeBase;
      if (seconds > request.toSeconds) return error = "no frame at the requested time", std::nullopt;
      if (seconds < request.fromSeconds) continue;
      if (!imageio::size_allowed(static_cast<uint64_t>(frame->width), static_cast<uint64_t>(frame->height)))
        return error = "frame size out of range", std::nullopt;
      const int rotation = request.applyTransform ? display_rotation(stream) : 0;
      const bool turned = rotation == 90 || rotation == 270;
      const double uprightW = turned ? frame->height : frame->width;
      const double uprightH = turned ? frame->width : frame->height;
      double factor = 1;
      if (request.maxWidth > 0) factor = std::min(factor, request.maxWidth / uprightW);
      if (request.maxHeight > 0) factor = std::min(factor, request.maxHeight / uprightH);
      const auto w = static_cast<size_t>(std::max(1L, std::lround(frame->width * factor)));
      const auto h = static_cast<size_t>(std::max(1L, std::lround(frame->height * factor)));
      auto raster = to_raster(frame.get(), w, h);
      if (!raster) return error = "conversion failed", std::nullopt;
      const int orientation = rotation == 90 ? 6 : rotation == 180 ? 3 : rotation == 270 ? 8 : 1;
      return Frame{imageio::oriented(std::move(*raster), orientation), seconds};
    }
    if (received == AVERROR_EOF) break;
    if (received != AVERROR(EAGAIN)) return error = "decoding failed", std::nullopt;
    if (draining) break;
    const int read = av_read_frame(format.get(), packet.get());
    if (read < 0) {
      draining = true;
      avcodec_send_packet(decoder.get(), nullptr);
      continue;
    }
    if (packet->stream_index == streamIndex) {
      ++packets;
      const int sent = avcodec_send_packet(decoder.get(), packet.get());
      if (sent < 0 && sent != AVERROR(EAGAIN)) {
        av_packet_unref(packet.get());
        return error = "decoding failed", std::nullopt;
      }
    }
    av_packet_unref(packet.get());
  }
  return error = "no frame", std::nullopt;
}

}  // namespace macsim::avfoundation
