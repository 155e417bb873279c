// StreamDelegate: the capture session behind one glassline stream. It finds the window or display
// among the shareable content, sizes and configures a ScreenCaptureKit stream with itself as the
// stream's delegate and screen output, reports the start and the end to JavaScript, changes the
// frame rate and stops. It keeps itself alive from its creation until its stop step has run.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "frame_geometry.h"
#include "macsim/dispatch.h"
#include "macsim/screencapturekit.h"
#include "session_calls.h"

struct DelegateOptions {
  int32_t width = 0;
  int32_t height = 0;
  int32_t frame_rate = 0;
  // The session's handles of the callbacks; each may be empty.
  std::unique_ptr<SessionCallback> on_start;
  std::unique_ptr<SessionCallback> on_stop;
  std::unique_ptr<SessionCallback> on_frame;
  uint32_t window_id = 0;
  uint32_t display_id = 0;
  int32_t exclude_pid = 0;
  // Opaque state of the JavaScript side of frames (the reused Buffer), owned by the stream object.
  std::weak_ptr<void> frame_state;
};

// The domain of the errors the session makes, and their codes.
inline constexpr const char* kGlasslineErrorDomain = "glassline";
enum GlasslineErrorCode : long {
  kErrorPickerCanceled = 0,
  kErrorSession = -1,
  kErrorWindowNotFound = -2,
  kErrorDisplayNotFound = -3,
  kErrorNoTarget = -4,
};
// Reported to JavaScript as onStop(null): the user stopped the stream.
inline constexpr long kUserStoppedCode = SCStreamErrorUserStopped;

macsim::NSError glassline_error(long code, const std::string& description);

class StreamDelegate final : public SCStreamDelegate,
                             public SCStreamOutput,
                             public SCContentSharingPickerObserver,
                             public std::enable_shared_from_this<StreamDelegate> {
 public:
  // Starts the content lookup (or reports -4 at once when both ids are 0). JavaScript thread.
  static std::shared_ptr<StreamDelegate> initWithOptions(DelegateOptions options);
  ~StreamDelegate() override;
  StreamDelegate(const StreamDelegate&) = delete;
  StreamDelegate& operator=(const StreamDelegate&) = delete;

  // Return at once; the work runs on the capture queue.
  void stop();
  void setFrameRate(int32_t frameRate);

  void onStart(std::shared_ptr<SCStream> stream);
  // The single path by which a session ends.
  void onStop(std::optional<macsim::NSError> error);

  // SCStreamOutput, on the capture queue.
  void streamDidOutputSampleBuffer(SCStream& stream, CMSampleBufferRef sampleBuffer, SCStreamOutputType type) override;
  void onFrame(const FrameData& frame);

  // SCContentSharingPickerObserver.
  void contentSharingPickerDidUpdateWithFilter(SCContentSharingPicker& picker, std::shared_ptr<SCContentFilter> filter,
                                               std::shared_ptr<SCStream> stream) override;
  void contentSharingPickerDidCancelForStream(SCContentSharingPicker& picker, std::shared_ptr<SCStream> stream) override;
  void contentSharingPickerStartDidFailWithError(const macsim::NSError& error) override;

  // For the JavaScript side of the queued calls.
  bool stopped() const { return stopped_; }
  // stop() has been called, or the session has ended: frames already queued for JavaScript are
  // dropped, since stop() only reaches the capture queue after the frame it may be waiting on.
  bool stopRequested() const { return stopInProgress_ || stopped_; }
  int32_t nativeWidth() const { return nativeWidth_; }
  int32_t nativeHeight() const { return nativeHeight_; }
  // onStart may be called: not stopped and no global shutdown (printing why not).
  bool startCallAllowed() const;
  // A callback threw: prints the message and stack and ends the session with -1 and the message.
  void reportCallbackException(const char* callback, const std::string& message, const std::string& stack);

  // For tests.
  dispatch_queue_t captureQueue() const { return queue_; }
  StreamCaptureSize captureSize() const { return {captureWidth_, captureHeight_}; }

 private:
  explicit StreamDelegate(DelegateOptions options);
  // Records the target's native size (points) and the capture size it gives within the limits.
  StreamCaptureSize setNativeSize(int32_t width, int32_t height);
  void windowCompletion(std::shared_ptr<SCShareableContent> content, std::optional<macsim::NSError> error);
  void displayCompletion(std::shared_ptr<SCShareableContent> content, std::optional<macsim::NSError> error);
  void startStep(std::shared_ptr<SCContentFilter> filter);
  void stopStep(std::optional<macsim::NSError> error);
  void failCheck(const char* description);

  DelegateOptions opts_;           // capture queue after initWithOptions
  dispatch_queue_t queue_;
  std::shared_ptr<SCStream> scstream_;               // capture queue
  std::atomic<bool> stopped_{false};
  std::atomic<bool> stopInProgress_{false};
  std::atomic<bool> onStopInProgress_{false};
  std::shared_ptr<StreamDelegate> keepAlive_;        // capture queue after initWithOptions
  std::shared_ptr<SCStreamConfiguration> cfg_;       // capture queue
  std::atomic<int32_t> nativeWidth_{0};
  std::atomic<int32_t> nativeHeight_{0};
  std::atomic<int32_t> captureWidth_{0};
  std::atomic<int32_t> captureHeight_{0};
};
