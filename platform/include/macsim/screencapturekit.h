// ScreenCaptureKit stand-in: the shareable-content query, which is what makes the system ask the user
// for the screen-recording permission when it has not been decided, and streaming (content filters,
// stream configuration, streams of frames, the content-sharing picker) further down.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "macsim/coregraphics.h"
#include "macsim/coremedia.h"
#include "macsim/dispatch.h"
#include "macsim/export.h"
#include "macsim/ns_error.h"

// The application that owns shareable windows (SCRunningApplication).
struct SCRunningApplication {
  pid_t processID = 0;
  std::string bundleIdentifier;  // empty when the application has none
  std::string applicationName;
};

struct SCWindowInfo {
  CGWindowID windowID;
  CGRect frame;
  bool onScreen;
  std::optional<SCRunningApplication> owningApplication = std::nullopt;
};

struct SCDisplayInfo {
  CGDirectDisplayID displayID;
  CGRect frame;
  int32_t width = 0;  // in points, whole numbers
  int32_t height = 0;
};

class MACSIM_API SCShareableContent {
 public:
  std::vector<SCWindowInfo> windows;
  std::vector<SCDisplayInfo> displays;
  std::vector<SCRunningApplication> applications;

  // Answers on a global queue: the content, or nullptr with an error text when the permission is
  // missing (fault point "SCShareableContent.getShareableContent" with a null fault: an error too).
  // Every call is recorded as a screen-recording request.
  static void getShareableContentWithCompletionHandler(
      std::function<void(std::shared_ptr<SCShareableContent> content, std::optional<std::string> error)> handler);

  // The same query with the framework's error object: on a global queue, the content, or nullptr
  // with SCStreamErrorUserDeclined when the permission is missing, or with the status of a status
  // fault at "SCShareableContent.getShareableContent" as its code. Desktop windows are left out
  // when asked; onScreenWindowsOnly leaves out windows that are not on screen.
  static void getShareableContentExcludingDesktopWindows(
      bool excludeDesktopWindows, bool onScreenWindowsOnly,
      std::function<void(std::shared_ptr<SCShareableContent> content, std::optional<macsim::NSError> error)> handler);
};

namespace macsim {
// Shareable-content queries made since the last reset.
MACSIM_API int shareable_content_requests();
}  // namespace macsim

// ==== Streaming: content filters, stream configuration, streams, the content-sharing picker ====
// A stream delivers frames of its filter's content at the configuration's minimum frame interval to
// its outputs, each on the queue the output was added with. Start, stop and update completions, and
// the delegate's notice that the stream stopped by itself, arrive on the framework's own queue
// (a global queue), never on the caller's thread.

inline constexpr const char* SCStreamErrorDomain = "SCStreamErrorDomain";
enum SCStreamErrorCode : long {
  SCStreamErrorUserDeclined = -3801,
  SCStreamErrorFailedToStart = -3802,
  SCStreamErrorAttemptToStartStreamState = -3807,
  SCStreamErrorAttemptToStopStreamState = -3808,
  SCStreamErrorAttemptToUpdateFilterState = -3809,
  SCStreamErrorAttemptToConfigStreamState = -3810,
  SCStreamErrorInternalError = -3811,
  SCStreamErrorInvalidParameter = -3812,
  SCStreamErrorNoCaptureSource = -3815,
  SCStreamErrorUserStopped = -3817,
  SCStreamErrorSystemStoppedStream = -3821,
};

enum SCStreamOutputType : long { SCStreamOutputTypeScreen = 0, SCStreamOutputTypeAudio = 1 };

// Status attached to each frame (SCStreamFrameInfoStatus).
enum SCFrameStatus : long {
  SCFrameStatusComplete = 0,
  SCFrameStatusIdle = 1,
  SCFrameStatusBlank = 2,
  SCFrameStatusSuspended = 3,
  SCFrameStatusStarted = 4,
  SCFrameStatusStopped = 5,
};

// Keys of a frame's attachment dictionary: the status (number), the content rectangle (a rectangle
// dictionary as CGRectCreateDictionaryRepresentation makes, in points), the scale factor (number:
// pixels per point of the content in the buffer).
MACSIM_API extern const CFStringRef SCStreamFrameInfoStatus;
MACSIM_API extern const CFStringRef SCStreamFrameInfoContentRect;
MACSIM_API extern const CFStringRef SCStreamFrameInfoScaleFactor;

class MACSIM_API SCContentFilter {
 public:
  enum class Kind { window, display };
  struct Private {};

  // nullptr when the filter cannot be made (fault point "SCContentFilter.init", null fault).
  static std::shared_ptr<SCContentFilter> initWithDesktopIndependentWindow(const SCWindowInfo& window);
  static std::shared_ptr<SCContentFilter> initWithDisplayExcludingWindows(const SCDisplayInfo& display,
                                                                          const std::vector<SCWindowInfo>& excluded);
  static std::shared_ptr<SCContentFilter> initWithDisplayExcludingApplications(
      const SCDisplayInfo& display, const std::vector<SCRunningApplication>& applications,
      const std::vector<SCWindowInfo>& exceptingWindows);

  explicit SCContentFilter(Private) {}
  Kind kind() const { return kind_; }
  CGWindowID windowID() const { return windowID_; }
  CGDirectDisplayID displayID() const { return displayID_; }
  const std::vector<pid_t>& excludedProcessIDs() const { return excludedPids_; }
  const std::vector<CGWindowID>& excludedWindowIDs() const { return excludedWindows_; }
  const std::vector<CGWindowID>& exceptedWindowIDs() const { return exceptedWindows_; }

 private:
  Kind kind_ = Kind::window;
  CGWindowID windowID_ = 0;
  CGDirectDisplayID displayID_ = 0;
  std::vector<pid_t> excludedPids_;
  std::vector<CGWindowID> excludedWindows_;
  std::vector<CGWindowID> exceptedWindows_;
};

class MACSIM_API SCStreamConfiguration {
 public:
  // nullptr when it cannot be made (fault point "SCStreamConfiguration.init", null fault).
  static std::shared_ptr<SCStreamConfiguration> init();

  size_t width = 1920;   // of the output buffers, in pixels
  size_t height = 1080;
  OSType pixelFormat = kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange;
  CFStringRef colorSpaceName = nullptr;  // nullptr: the display's
  CMTime minimumFrameInterval = kCMTimeZero;  // zero or invalid: as fast as the display refreshes (60 Hz)
  long queueDepth = 3;  // frames that may wait for the outputs before new ones are dropped
  bool showsCursor = true;
  bool scalesToFit = false;
};

class SCStream;

class MACSIM_API SCStreamOutput {
 public:
  virtual ~SCStreamOutput() = default;
  virtual void streamDidOutputSampleBuffer(SCStream& stream, CMSampleBufferRef sampleBuffer,
                                           SCStreamOutputType type) = 0;
};

class MACSIM_API SCStreamDelegate {
 public:
  virtual ~SCStreamDelegate() = default;
  // The stream stopped by itself (the user stopped sharing, the system ended it).
  virtual void streamDidStopWithError(SCStream& /*stream*/, const macsim::NSError& /*error*/) {}
};

using SCStreamCompletionHandler = std::function<void(std::optional<macsim::NSError> error)>;

class MACSIM_API SCStream : public std::enable_shared_from_this<SCStream> {
 public:
  // nullptr when the stream cannot be made (fault point "SCStream.init", null fault) or without a
  // filter or configuration. The delegate is held weakly, as the platform does.
  static std::shared_ptr<SCStream> initWithFilter(std::shared_ptr<SCContentFilter> filter,
                                                  std::shared_ptr<SCStreamConfiguration> configuration,
                                                  std::weak_ptr<SCStreamDelegate> delegate);
  ~SCStream();

  // The output is held weakly; its calls run on `sampleHandlerQueue`. False with `error` set for a
  // missing output or queue, an output added twice, or fault point "SCStream.addStreamOutput"
  // (status s: an error with code s; null: SCStreamErrorInternalError).
  bool addStreamOutput(std::weak_ptr<SCStreamOutput> output, SCStreamOutputType type,
                       dispatch_queue_t sampleHandlerQueue, std::optional<macsim::NSError>* error);

  // Each completion runs once on the framework's queue. Errors: the permission missing
  // (SCStreamErrorUserDeclined), an output size below 2 x 2 (SCStreamErrorInvalidParameter), a start
  // while running or a stop while not (the state errors), and the status of a status fault at
  // "SCStream.startCapture", "SCStream.stopCapture", "SCStream.updateConfiguration" or
  // "SCStream.updateContentFilter" (a hold fault there holds the framework's queue, not the caller).
  void startCaptureWithCompletionHandler(SCStreamCompletionHandler handler);
  void stopCaptureWithCompletionHandler(SCStreamCompletionHandler handler);
  void updateConfiguration(std::shared_ptr<SCStreamConfiguration> configuration, SCStreamCompletionHandler handler);
  void updateContentFilter(std::shared_ptr<SCContentFilter> filter, SCStreamCompletionHandler handler);

  struct Impl;

 private:
  friend struct Impl;
  explicit SCStream(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

// The system's content-sharing picker (macOS 14 and later): one shared instance.
class SCContentSharingPicker;

class MACSIM_API SCContentSharingPickerObserver {
 public:
  virtual ~SCContentSharingPickerObserver() = default;
  virtual void contentSharingPickerDidUpdateWithFilter(SCContentSharingPicker& picker,
                                                       std::shared_ptr<SCContentFilter> filter,
                                                       std::shared_ptr<SCStream> stream) = 0;
  virtual void contentSharingPickerDidCancelForStream(SCContentSharingPicker& picker,
                                                      std::shared_ptr<SCStream> stream) = 0;
  virtual void contentSharingPickerStartDidFailWithError(const macsim::NSError& error) = 0;
};

class MACSIM_API SCContentSharingPicker {
 public:
  static SCContentSharingPicker& sharedPicker();
  // Observers are held weakly; adding one twice keeps one entry.
  void addObserver(std::weak_ptr<SCContentSharingPickerObserver> observer);
  void removeObserver(const SCContentSharingPickerObserver* observer);
  void setMaximumStreamCount(long count);
  long maximumStreamCount() const;
  void setActive(bool active);
  bool isActive() const;
};

namespace macsim {

// The streams of the simulated system, for tests and the host's controls.
struct StreamFrameOverrides {
  // Each unset field is left as the stream makes it. For the two keys: a value replaces the entry,
  // `missing...` removes it, `invalid...` puts a string in its place.
  std::optional<long> status;
  std::optional<CGRect> contentRect;
  bool missingContentRect = false;
  bool invalidContentRect = false;
  std::optional<double> scaleFactor;
  bool missingScaleFactor = false;
  bool noAttachments = false;
};

struct StreamInfo {
  uint64_t id;
  bool running;
  SCContentFilter::Kind kind;
  uint32_t targetID;  // window or display id
  std::vector<pid_t> excludedProcessIDs;
  size_t width, height;
  double frameInterval;  // seconds
  uint64_t framesDelivered;  // handed to an output queue
  uint64_t framesDropped;    // not handed on because queueDepth frames were waiting
};

class MACSIM_API ScreenStreams {
 public:
  std::vector<StreamInfo> list() const;
  // Every running stream stops by itself with this error code; its delegate is told.
  int stopAllWithError(long code);
  void setFrameOverrides(StreamFrameOverrides overrides);
  // Frames show a coordinate pattern instead of the content: luma byte (x + 3y) mod 251 at column
  // x of row y, chroma byte (x + 7y) mod 241 at byte x of chroma row y, so a test can tell which
  // byte of which row it reads.
  void setCoordinatePattern(bool on);
};

MACSIM_API ScreenStreams& screen_streams();

// The byte of the coordinate pattern at (x, y) of plane 0 (luma) or 1 (chroma).
inline uint8_t coordinate_pattern_byte(int plane, size_t x, size_t y) {
  return plane == 0 ? static_cast<uint8_t>((x + 3 * y) % 251) : static_cast<uint8_t>((x + 7 * y) % 241);
}

}  // namespace macsim

// ==== Screenshots (SCScreenshotManager) ====
// One image of a filter's content at the configuration's width and height (the cursor is never
// drawn: the simulated content has none). The handler runs on the framework's queue with the image,
// valid during the call (retain it to keep it), or NULL with an error: no screen-recording
// permission, a window that is gone or not on screen, or fault point
// "SCScreenshotManager.captureImageWithFilter" (null fault: an internal error; status fault: that code).
class MACSIM_API SCScreenshotManager {
 public:
  static void captureImageWithFilter(std::shared_ptr<SCContentFilter> filter,
                                     std::shared_ptr<SCStreamConfiguration> configuration,
                                     std::function<void(CGImageRef image, std::optional<macsim::NSError> error)> handler);
};
