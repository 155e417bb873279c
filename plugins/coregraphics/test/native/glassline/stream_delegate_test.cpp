#include "stream_delegate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "glassline_state.h"
#include "macsim/accessibility.h"
#include "macsim/coregraphics.h"
#include "macsim/faults.h"
#include "macsim/world.h"

namespace {

using namespace std::chrono_literals;

// Stands in for a thread-safe function: queued calls wait in `calls` until the test takes them.
struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::unique_ptr<SessionCall>> calls;
  int releases = 0;
  std::atomic<bool> environmentEnded{false};

  // The next call of `kind`; frames met on the way are finished unread, as a JavaScript thread that
  // keeps up would, so that the capture queue goes on.
  std::unique_ptr<SessionCall> next(SessionCall::Kind kind, std::chrono::milliseconds timeout = 5000ms) {
    std::unique_lock lock(mutex);
    std::unique_ptr<SessionCall> found;
    changed.wait_for(lock, timeout, [&] {
      if (kind != SessionCall::Kind::frame)
        std::erase_if(calls, [](const auto& c) { return c->kind == SessionCall::Kind::frame; });
      for (auto it = calls.begin(); it != calls.end(); ++it)
        if ((*it)->kind == kind) {
          found = std::move(*it);
          calls.erase(it);
          return true;
        }
      return false;
    });
    return found;
  }
};

class RecordingCallback final : public SessionCallback {
 public:
  explicit RecordingCallback(std::shared_ptr<Recorder> r) : recorder_(std::move(r)) {}
  int queue(std::unique_ptr<SessionCall>& call) override {
    std::lock_guard guard(recorder_->mutex);
    recorder_->calls.push_back(std::move(call));
    recorder_->changed.notify_all();
    return 0;
  }
  int release() override {
    std::lock_guard guard(recorder_->mutex);
    ++recorder_->releases;
    recorder_->changed.notify_all();
    return 0;
  }
  bool closed() const override { return recorder_->environmentEnded; }

 private:
  std::shared_ptr<Recorder> recorder_;
};

CGWindowID add_window(CGRect bounds) {
  macsim::WindowSpec details;
  details.pid = 42;
  details.owner = "Notes";
  details.bounds = bounds;
  return macsim::window_server().addWindow(details);
}

class StreamDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    macsim::world().reset();
    global_shutdown_flag = false;
    macsim::permissions().setScreenRecording(true);
    macsim::DisplaySpec display;
    display.bounds = CGRectMake(0, 0, 1920, 1080);
    display_ = macsim::window_server().addDisplay(display);
  }
  void TearDown() override {
    macsim::world().reset();
  }

  std::shared_ptr<StreamDelegate> start(uint32_t windowId, uint32_t displayId, int32_t maxW = 0, int32_t maxH = 0) {
    DelegateOptions options;
    options.width = maxW;
    options.height = maxH;
    options.frame_rate = 60;
    options.on_start = std::make_unique<RecordingCallback>(recorder_);
    options.on_stop = std::make_unique<RecordingCallback>(recorder_);
    options.on_frame = std::make_unique<RecordingCallback>(recorder_);
    options.window_id = windowId;
    options.display_id = displayId;
    return StreamDelegate::initWithOptions(std::move(options));
  }

  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  CGDirectDisplayID display_ = 0;
};

TEST_F(StreamDelegateTest, MissingTargetsEndWithTheirCodes) {
  struct Case {
    uint32_t window, display;
    long code;
    const char* message;
  };
  const Case cases[] = {{0, 0, -4, "no windowId or displayId given"},
                        {777, 0, -2, "windowId not found"},
                        {0, 999, -3, "displayId not found"}};
  for (const auto& c : cases) {
    auto session = start(c.window, c.display);
    auto stop = recorder_->next(SessionCall::Kind::stop);
    ASSERT_TRUE(stop);
    ASSERT_TRUE(stop->error);
    EXPECT_EQ(stop->error->code(), c.code);
    EXPECT_EQ(stop->error->localizedDescription(), c.message);
  }
}

TEST_F(StreamDelegateTest, WindowStreamsPackedFramesUntilStopped) {
  const auto window = add_window(CGRectMake(0, 0, 3000, 2000));
  auto session = start(window, 0, 1920, 1080);
  ASSERT_TRUE(recorder_->next(SessionCall::Kind::start));
  EXPECT_EQ(session->captureSize(), (StreamCaptureSize{1620, 1080}));
  auto frame = recorder_->next(SessionCall::Kind::frame);
  ASSERT_TRUE(frame);
  ASSERT_TRUE(frame->ticket->take());
  const FrameData& data = frame->ticket->frame();
  EXPECT_EQ(data.width, 1620u);
  EXPECT_EQ(data.height, 1080u);
  std::vector<uint8_t> packed(*packed_nv12_size(data.width, data.height));
  pack_nv12(data, packed.data());
  frame->ticket->finish();
  frame.reset();

  session->stop();
  auto stop = recorder_->next(SessionCall::Kind::stop);
  ASSERT_TRUE(stop);
  EXPECT_FALSE(stop->error);
  EXPECT_TRUE(session->stopped());
  // Released after the onStop call was queued.
  std::unique_lock lock(recorder_->mutex);
  EXPECT_TRUE(recorder_->changed.wait_for(lock, 5s, [&] { return recorder_->releases == 3; }));
}

TEST_F(StreamDelegateTest, FrameWhoseRectDoesNotFitIsDroppedWithoutEndingTheSession) {
  const auto window = add_window(CGRectMake(0, 0, 640, 480));
  macsim::StreamFrameOverrides overrides;
  overrides.contentRect = CGRectMake(3, 5, 640, 480);  // 3 + 640 columns in a 640-wide buffer
  macsim::screen_streams().setFrameOverrides(overrides);
  auto session = start(window, 0);
  ASSERT_TRUE(recorder_->next(SessionCall::Kind::start));
  EXPECT_FALSE(recorder_->next(SessionCall::Kind::frame, 300ms));
  EXPECT_FALSE(recorder_->next(SessionCall::Kind::stop, 10ms));
  session->stop();
  EXPECT_TRUE(recorder_->next(SessionCall::Kind::stop));
}

TEST_F(StreamDelegateTest, MissingContentRectEndsTheSessionWithMinusOne) {
  const auto window = add_window(CGRectMake(0, 0, 640, 480));
  macsim::StreamFrameOverrides overrides;
  overrides.missingContentRect = true;
  macsim::screen_streams().setFrameOverrides(overrides);
  auto session = start(window, 0);
  auto stop = recorder_->next(SessionCall::Kind::stop);
  ASSERT_TRUE(stop);
  ASSERT_TRUE(stop->error);
  EXPECT_EQ(stop->error->code(), -1);
  EXPECT_EQ(stop->error->localizedDescription(), "Invalid content rect");
}

// A frame call that never runs (its environment ended) must not hold the capture queue forever.
TEST_F(StreamDelegateTest, EnvironmentEndReleasesTheWaitingFrame) {
  const auto window = add_window(CGRectMake(0, 0, 320, 240));
  auto session = start(window, 0);
  ASSERT_TRUE(recorder_->next(SessionCall::Kind::start));
  auto frame = recorder_->next(SessionCall::Kind::frame);
  ASSERT_TRUE(frame);
  recorder_->environmentEnded = true;
  std::mutex m;
  std::condition_variable cv;
  bool ran = false;
  dispatch_async(session->captureQueue(), [&] {
    std::lock_guard guard(m);
    ran = true;
    cv.notify_all();
  });
  {
    std::unique_lock lock(m);
    EXPECT_TRUE(cv.wait_for(lock, 5s, [&] { return ran; }));
  }
  EXPECT_FALSE(frame->ticket->take());  // abandoned: the planes are no longer there to read
  // The stream object's end stops the session, which then frees itself.
  std::weak_ptr<StreamDelegate> weak = session;
  session->stop();
  session.reset();
  frame.reset();
  for (int i = 0; i < 500 && !weak.expired(); ++i) std::this_thread::sleep_for(2ms);
  EXPECT_TRUE(weak.expired());
}

// Framework calls held at start, stop and frame delivery while the session is stopped, its frame
// rate changed and the flags flipped from other threads: the session must end exactly once. The
// flags settle before the stop: a stop that lands while the shutdown flag is up skips its
// callback by design, so a flip racing it could take the one stop call away.
TEST_F(StreamDelegateTest, HeldFrameworkCallsRaceWithStopAndFlags) {
  for (const char* held : {"SCStream.startCapture", "SCStream.stopCapture", "CVPixelBufferLockBaseAddress"}) {
    recorder_ = std::make_shared<Recorder>();
    const auto window = add_window(CGRectMake(0, 0, 320, 240));
    macsim::faults().set(held, macsim::Fault::hold());
    auto session = start(window, 0);
    if (std::string(held) != "SCStream.startCapture") {
      ASSERT_TRUE(recorder_->next(SessionCall::Kind::start));
    }
    if (std::string(held) == "SCStream.stopCapture") session->stop();
    ASSERT_TRUE(macsim::faults().waitHeld(held, 1, 5000ms)) << held;
    std::thread flags([] {
      for (int i = 0; i < 100; ++i) global_shutdown_flag = (i % 2) == 0;
      global_shutdown_flag = false;
    });
    session->setFrameRate(15);
    flags.join();
    session->stop();
    macsim::faults().clear(held);
    auto stop = recorder_->next(SessionCall::Kind::stop);
    ASSERT_TRUE(stop) << held;
    EXPECT_FALSE(recorder_->next(SessionCall::Kind::stop, 50ms)) << held;
    std::weak_ptr<StreamDelegate> weak = session;
    session.reset();
    stop.reset();
    for (int i = 0; i < 500 && !weak.expired(); ++i) std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(weak.expired()) << held << ": the ended session is freed";
    macsim::world().reset();
    SetUp();
  }
}

}  // namespace
