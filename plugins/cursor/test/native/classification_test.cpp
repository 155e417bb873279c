// Type, hash and class name of the simulated system cursor.
#include <gtest/gtest.h>

#include <thread>

#include "cursor_classification.h"
#include "cursor_fixtures.h"
#include "cursor_shape_rules.h"
#include "image_hash.h"
#include "macsim/log.h"

namespace pointerscope {
namespace {

using testing::BytesOf;
using testing::ShowCursor;
using testing::SolidImage;

std::string HashOf(const std::shared_ptr<NSImage>& image) {
  const auto tiff = BytesOf(image->TIFFRepresentation());
  return PrintedHash(Djb2(tiff.data(), tiff.size()));
}

class Classification : public testing::CursorTest {};

TEST_F(Classification, EveryStandardCursorByItsTableWord) {
  for (const StandardCursor& standard : kStandardCursors) {
    macsim::set_system_cursor(standard.cursor());
    EXPECT_EQ(getCurrentCursorType(), standard.typeWord);
    const TypeWithHash result = GetCurrentCursorTypeWithHash();
    EXPECT_EQ(result.type, standard.typeWord);
    EXPECT_EQ(result.hash, HashOf(standard.cursor()->image()));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(GetCurrentCursorClassName(), "NSCursor");
  }
}

TEST_F(Classification, TheTableComesBeforeTheShapeRules) {
  // The text cursor's shape alone (10 x 20, hot spot in the middle) would be "grab".
  const auto ibeam = NSCursor::IBeamCursor();
  EXPECT_STREQ(analyzeCustomCursor(ibeam->image(), ibeam->image()->size(), ibeam->hotSpot()), "grab");
  macsim::set_system_cursor(ibeam);
  EXPECT_EQ(getCurrentCursorType(), "ibeam");
}

TEST_F(Classification, ClassNamesForDiagonalsThenShape) {
  const std::tuple<const char*, const char*> cases[] = {
      {"_NSWindowResizeUpLeftCursor", "nw-resize"},
      {"NSResizeDownRightCursor", "se-resize"},
      {"MyResizeCursor", "crosshair"},  // "resize" without a direction pair: the shape decides
      {"NSCursor", "crosshair"},
  };
  for (const auto& [className, word] : cases) {
    ShowCursor(SolidImage({32, 32}), {16, 16}, className);
    EXPECT_EQ(getCurrentCursorType(), word) << className;
    EXPECT_EQ(GetCurrentCursorTypeWithHash().type, word) << className;
    EXPECT_EQ(GetCurrentCursorClassName(), className);
  }
}

TEST_F(Classification, WithoutPermissionNothingIsReadAndEachCallPromptsOnce) {
  macsim::permissions().setAccessibility(false);
  macsim::set_system_cursor(NSCursor::IBeamCursor());
  EXPECT_EQ(getCurrentCursorType(), "arrow");
  const TypeWithHash result = GetCurrentCursorTypeWithHash();
  EXPECT_EQ(result.type, "arrow");
  EXPECT_EQ(result.hash, "no-permissions");
  EXPECT_FALSE(result.success);
  EXPECT_EQ(GetCurrentCursorClassName(), "no-permissions");
  EXPECT_EQ(macsim::permissions().accessibilityPrompts(), 3);
  EXPECT_EQ(macsim::permissions().accessibilitySilentChecks(), 0);
  EXPECT_EQ(macsim::faults().count("NSCursor.currentSystemCursor"), 0u);

  macsim::permissions().setAccessibility(true);
  GetCurrentCursorTypeWithHash();
  EXPECT_EQ(macsim::permissions().accessibilityPrompts(), 4) << "one trust check for type and hash together";
}

TEST_F(Classification, MissingCursorImageOrDataGiveTheirStatus) {
  EXPECT_EQ(GetCurrentCursorTypeWithHash().hash, "no-cursor");
  EXPECT_EQ(getCurrentCursorType(), "arrow");
  EXPECT_EQ(GetCurrentCursorClassName(), "no-cursor");

  ShowCursor(nullptr, {0, 0});
  EXPECT_EQ(GetCurrentCursorTypeWithHash().hash, "no-image");
  EXPECT_EQ(getCurrentCursorType(), "arrow");

  ShowCursor(std::make_shared<NSImage>(NSSize{16, 16}), {0, 0});  // no representation: no TIFF
  EXPECT_EQ(GetCurrentCursorTypeWithHash().hash, "no-data");

  ShowCursor(SolidImage({16, 16}), {0, 0});
  macsim::faults().set("NSImage.TIFFRepresentation", macsim::Fault::null().times(1));
  const TypeWithHash result = GetCurrentCursorTypeWithHash();
  EXPECT_EQ(result.type, "arrow");
  EXPECT_EQ(result.hash, "no-data");
  EXPECT_FALSE(result.success);
}

TEST_F(Classification, FrameworkExceptionsBecomeStatusWords) {
  ShowCursor(SolidImage({32, 32}), {16, 16});
  macsim::faults().set("NSImage.TIFFRepresentation", macsim::Fault::raise(NSInternalInconsistencyException, "no pixels"));
  const TypeWithHash result = GetCurrentCursorTypeWithHash();
  EXPECT_EQ(result.type, "arrow");
  EXPECT_EQ(result.hash, "exception");
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.error, "no pixels");

  macsim::system_log().clear();
  EXPECT_EQ(getCurrentCursorType(), "arrow");
  EXPECT_EQ(macsim::system_log().lines(), std::vector<std::string>{"Error getting cursor type: no pixels"});

  macsim::faults().set("NSCursor.currentSystemCursor", macsim::Fault::raise(NSGenericException, "gone"));
  EXPECT_EQ(GetCurrentCursorClassName(), "error");
}

TEST_F(Classification, TypeAndHashDescribeOneReadingOfTheCursor) {
  const auto custom = SolidImage({32, 32});
  ShowCursor(custom, {16, 16});
  // Hold the call inside classification, after the hash was taken, and change the cursor meanwhile.
  macsim::faults().set("NSCursor.arrowCursor", macsim::Fault::hold().times(1));
  TypeWithHash result;
  std::thread reader([&] { result = GetCurrentCursorTypeWithHash(); });
  ASSERT_TRUE(macsim::faults().waitHeld("NSCursor.arrowCursor", 1, std::chrono::seconds(10)));
  macsim::set_system_cursor(NSCursor::IBeamCursor());
  macsim::faults().release("NSCursor.arrowCursor");
  reader.join();
  EXPECT_EQ(result.hash, HashOf(custom));
  EXPECT_EQ(result.type, "crosshair") << "the type of the cursor whose hash was taken";
}

TEST_F(Classification, KeptStandardEncodingsGiveTheSameAnswersWithOneEncodingPerCall) {
  StandardCursorMatcher fresh(false), keeping(true);
  std::vector<std::function<void()>> cursors = {
      [] { macsim::set_system_cursor(NSCursor::contextualMenuCursor()); },
      [] { macsim::set_system_cursor(NSCursor::arrowCursor()); },
      [] { ShowCursor(SolidImage({32, 32}), {16, 16}); },
      [] { ShowCursor(SolidImage({32, 32}, 2), {2, 2}, "ResizeUpRight"); },
  };
  for (const auto& show : cursors) {
    show();
    EXPECT_EQ(getCurrentCursorType(keeping), getCurrentCursorType(fresh));
    const TypeWithHash a = GetCurrentCursorTypeWithHash(keeping), b = GetCurrentCursorTypeWithHash(fresh);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.hash, b.hash);
  }
  ShowCursor(SolidImage({32, 32}), {16, 16});
  macsim::faults().clearAll();
  getCurrentCursorType(fresh);
  EXPECT_EQ(macsim::faults().count("NSImage.TIFFRepresentation"), 16u) << "the cursor's and fifteen standard ones";
  macsim::faults().clearAll();
  getCurrentCursorType(keeping);
  EXPECT_EQ(macsim::faults().count("NSImage.TIFFRepresentation"), 1u);
}

}  // namespace
}  // namespace pointerscope
