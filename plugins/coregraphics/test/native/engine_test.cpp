// The capture engine without Node: its callback handles record what would reach JavaScript.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core_graphics_delegate.h"
#include "framepump_state.h"
#include "macsim/accessibility.h"
#include "macsim/faults.h"
#include "macsim/world.h"

namespace {

using namespace std::chrono_literals;

// Takes each call at once, as a JavaScript thread that keeps up would (a frame it keeps is no
// longer in flight), unless told to hold them.
class RecordingHandle : public CallbackHandle {
 public:
  int queue(std::unique_ptr<CallRecord>& record) override {
    std::lock_guard lock(mutex_);
    if (failWith_) return failWith_;
    if (!holding_ && record->framesInFlight) --*std::exchange(record->framesInFlight, nullptr);
    records_.push_back(std::move(record));
    changed_.notify_all();
    return 0;
  }
  // Calls stay queued (their frames in flight) until deliverHeld().
  void hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void deliverHeld() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    for (auto& r : records_)
      if (r->framesInFlight) --*std::exchange(r->framesInFlight, nullptr);
  }
  void failWith(int status) {
    std::lock_guard lock(mutex_);
    failWith_ = status;
  }
  size_t count() {
    std::lock_guard lock(mutex_);
    return records_.size();
  }
  bool waitFor(size_t n, std::chrono::milliseconds timeout = 3s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return records_.size() >= n; });
  }
  // Copies of what was recorded, so tests read them without holding the lock.
  std::vector<std::pair<int32_t, std::string>> errors() {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<int32_t, std::string>> out;
    for (auto& r : records_) out.emplace_back(r->code, r->message);
    return out;
  }
  std::vector<std::string> words() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& r : records_) out.emplace_back(r->word);
    return out;
  }
  std::vector<uint8_t> lastPixels(uint64_t& width, uint64_t& height) {
    std::lock_guard lock(mutex_);
    auto& r = records_.back();
    width = r->width, height = r->height;
    return std::vector<uint8_t>(r->pixels, r->pixels + r->length);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<CallRecord>> records_;
  int failWith_ = 0;
  bool holding_ = false;
};

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    macsim::world().reset();
    global_shutdown_flag = false;
    macsim::DisplaySpec display;
    display.scale = 1;
    macsim::window_server().addDisplay(display);
    macsim::permissions().setScreenRecording(true);
    macsim::WindowSpec window;
    window.pid = 42;
    window.owner = "Notes";
    window.bounds = CGRectMake(10, 10, 400, 300);
    window.color = {200, 40, 80};
    windowId = macsim::window_server().addWindow(window);
  }

  CoreGraphicsOptions options(bool window = true) {
    CoreGraphicsOptions o;
    o.window_id = window ? windowId : 0;
    o.show_cursor = false;
    o.on_start = &start;
    o.on_stop = &stop;
    o.on_frame = &frames;
    o.on_status = &status;
    o.on_error = &errors;
    return o;
  }

  CGWindowID windowId = 0;
  RecordingHandle start, stop, frames, status, errors;
};

TEST_F(Engine, StartTakesTwoFramesAtOnceAndStopQueuesOnStopOnce) {
  auto o = options();
  o.frame_rate = 0;  // no repeats: exactly the two frames taken at start
  auto engine = CoreGraphicsDelegate::initWithOptions(o);
  engine->startCapture();
  ASSERT_TRUE(frames.waitFor(2));
  engine->stopCapture();
  engine->stopCapture();
  EXPECT_EQ(start.count(), 1u);
  EXPECT_EQ(stop.count(), 1u);
  EXPECT_EQ(frames.count(), 2u);
  uint64_t w, h;
  const auto pixels = frames.lastPixels(w, h);
  // 400 x 300 is doubled by the size rule; at scale 1 the image is smaller and its size is taken.
  EXPECT_EQ(w, 400u);
  EXPECT_EQ(h, 300u);
  EXPECT_EQ(engine->captureSize(), (CaptureSize{400, 300}));
  EXPECT_EQ(pixels[0], 200);
  EXPECT_EQ(pixels[1], 40);
  EXPECT_EQ(pixels[2], 80);
}

TEST_F(Engine, StopWaitsForTheFrameInProgress) {
  auto engine = CoreGraphicsDelegate::initWithOptions(options());
  macsim::faults().set("CGWindowListCreateImage", macsim::Fault::hold());
  engine->startCapture();
  ASSERT_TRUE(macsim::faults().waitHeld("CGWindowListCreateImage", 1, 2s));
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    engine->stopCapture();
    stopped = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(stopped) << "stopCapture returned while a frame was being taken";
  macsim::faults().clear("CGWindowListCreateImage");
  stopper.join();
  EXPECT_TRUE(stopped);
  const size_t count = frames.count();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(frames.count(), count);
}

TEST_F(Engine, StopWaitsForQueueWorkEvenWithoutAFrameTimer) {
  auto engine = CoreGraphicsDelegate::initWithOptions(options());
  engine->startCapture();
  ASSERT_TRUE(frames.waitFor(1));
  // A replacement frame timer that cannot be made leaves the capture running with the resize
  // timer alone; a resize check in progress must still hold stopCapture back.
  macsim::faults().set("dispatch_source_create", macsim::Fault::null());
  engine->setFrameRate(15);
  macsim::faults().clear("dispatch_source_create");
  macsim::faults().set("CGWindowListCopyWindowInfo", macsim::Fault::hold());
  ASSERT_TRUE(macsim::faults().waitHeld("CGWindowListCopyWindowInfo", 1, 3s));
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    engine->stopCapture();
    stopped = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(stopped) << "stopCapture returned while the capture queue was at work";
  macsim::faults().clear("CGWindowListCopyWindowInfo");
  stopper.join();
  EXPECT_TRUE(stopped);
}

TEST_F(Engine, FramesFromManyStreamsShareThePoolSafely) {
  // Declared first, so that the engines stop before their handles go, however the test ends.
  std::vector<std::unique_ptr<RecordingHandle>> handles;
  std::vector<std::shared_ptr<CoreGraphicsDelegate>> engines;
  for (int i = 0; i < 4; ++i) {
    auto o = options(i % 2 == 0);
    handles.push_back(std::make_unique<RecordingHandle>());
    o.on_frame = handles.back().get();
    o.frame_rate = 120;
    engines.push_back(CoreGraphicsDelegate::initWithOptions(o));
    engines.back()->startCapture();
  }
  // Generous: display frames are drawn pixel by pixel, slowly under a sanitizer.
  for (auto& h : handles) ASSERT_TRUE(h->waitFor(5, 60s));
  // Setters from this thread race the capture queues.
  for (auto& e : engines) {
    e->setFrameRate(60);
    e->setDimensions(640, 480);
  }
  for (auto& e : engines) e->stopCapture();
}

TEST_F(Engine, FramesBeyondTheBoundInFlightAreDroppedAndCounted) {
  frames.hold();  // JavaScript falls behind: nothing is taken
  auto engine = CoreGraphicsDelegate::initWithOptions(options());
  std::vector<uint8_t> pixels(4 * 4 * 4, 9);
  const CoreGraphicsFrameData frame{pixels.data(), 16, 4, 4};
  for (int i = 0; i < 10; ++i) engine->callOnFrame(frame);
  EXPECT_EQ(frames.count(), kMaxFramesInFlight);
  EXPECT_EQ(engine->droppedFrames(), 10 - kMaxFramesInFlight);
  EXPECT_EQ(errors.count(), 0u) << "a dropped frame is not an error";
  frames.deliverHeld();  // it catches up: frames flow again
  engine->callOnFrame(frame);
  EXPECT_EQ(frames.count(), kMaxFramesInFlight + 1);
  EXPECT_EQ(engine->droppedFrames(), 10 - kMaxFramesInFlight);
}

TEST_F(Engine, HandOffRefusesInvalidFramesWithTheirCodes) {
  auto engine = CoreGraphicsDelegate::initWithOptions(options());
  std::vector<uint8_t> pixels(16, 7);
  engine->callOnFrame({nullptr, 16, 4, 4});
  engine->callOnFrame({pixels.data(), 0, 0, 4});
  // 5200 x 5100 x 4 = 106,080,000 bytes: over the limit, refused before anything is read.
  engine->callOnFrame({pixels.data(), 5200 * 4, 5200, 5100});
  engine->callOnFrame({pixels.data(), 1ull << 62, 1ull << 62, 1ull << 62});  // overflowing sizes
  const std::vector<std::pair<int32_t, std::string>> expected = {
      {7001, "Invalid frame data"}, {7001, "Invalid frame data"}, {7002, "Invalid buffer size"}, {7002, "Invalid buffer size"}};
  EXPECT_EQ(errors.errors(), expected);
  EXPECT_EQ(frames.count(), 0u);
}

TEST_F(Engine, HandOffAcceptsAFrameOfExactly100MB) {
  auto engine = CoreGraphicsDelegate::initWithOptions(options());
  std::vector<uint8_t> pixels(5000ull * 5000 * 4, 1);
  engine->callOnFrame({pixels.data(), 5000 * 4, 5000, 5000});
  EXPECT_EQ(frames.count(), 1u);
  EXPECT_EQ(errors.count(), 0u);
}

TEST_F(Engine, AFrameThatCannotBeQueuedRaises7004) {
  auto engine = CoreGraphicsDelegate::initWithOptions(options());
  frames.failWith(9 /* napi_closing */);
  std::vector<uint8_t> pixels(16, 7);
  engine->callOnFrame({pixels.data(), 8, 2, 2});
  EXPECT_EQ(errors.errors(), (std::vector<std::pair<int32_t, std::string>>{{7004, "Failed to queue frame callback"}}));
}

TEST_F(Engine, AbsurdFallbackSizeGivesWayToTheImageSize) {
  // Options far beyond memory, used as given while the window is unknown, never reach the pool:
  // the smaller image's size is adopted first.
  auto o = options();
  o.window_id = 999;
  o.width = 2000000000;
  o.height = 2000000000;
  auto engine = CoreGraphicsDelegate::initWithOptions(o);
  engine->startCapture();
  ASSERT_TRUE(status.waitFor(1));  // the window does not exist yet: paused
  macsim::WindowSpec window;
  window.id = 999;
  window.bounds = CGRectMake(0, 0, 50, 50);
  macsim::window_server().addWindow(window);
  ASSERT_TRUE(frames.waitFor(1));  // the image is smaller: its size is adopted, no pool trouble
  engine->stopCapture();
  EXPECT_EQ(engine->captureSize(), (CaptureSize{50, 50}));
  EXPECT_EQ(status.words(), (std::vector<std::string>{"paused", "resumed"}));
}

TEST_F(Engine, FlagsSilenceTheirCalls) {
  auto o = options();
  o.window_id = 4242;  // never found: every grab fails
  auto engine = CoreGraphicsDelegate::initWithOptions(o);
  global_shutdown_flag = true;
  engine->startCapture();
  std::this_thread::sleep_for(100ms);
  engine->callOnError("x", 1);
  engine->stopCapture();
  global_shutdown_flag = false;
  EXPECT_EQ(status.count(), 0u);
  EXPECT_EQ(errors.count(), 0u);
  EXPECT_EQ(start.count(), 1u);
  EXPECT_EQ(stop.count(), 1u);
  EXPECT_FALSE(engine->isPaused());
}

TEST_F(Engine, TeardownEndsCursorSamplingEvenWhenNeverStarted) {
  auto o = options(false);
  o.show_cursor = true;
  auto engine = CoreGraphicsDelegate::initWithOptions(o);
  std::weak_ptr<CoreGraphicsDelegate> weak = engine;
  EXPECT_TRUE(engine->hasCursorTimer());
  engine->teardown();
  EXPECT_FALSE(engine->hasCursorTimer());
  engine.reset();
  EXPECT_TRUE(weak.expired()) << "the cursor timer still held the engine";
}

TEST_F(Engine, TeardownFromAnotherThreadWhileCapturing) {
  auto engine = CoreGraphicsDelegate::initWithOptions(options());
  engine->startCapture();
  ASSERT_TRUE(frames.waitFor(1));
  engine->stopCapture();
  // The only reference goes to another thread, which tears the running capture down.
  engine->startCapture();
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  std::thread([engine = std::move(engine), done]() mutable {
    engine->teardown();
    engine.reset();
    done->set_value();
  }).detach();
  EXPECT_EQ(finished.wait_for(3s), std::future_status::ready);
}

}  // namespace
