#include "wallpaper_resolver.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "desk_fixture.h"
#include "desktop_placement.h"
#include "macsim/appkit_workspace.h"
#include "macsim/corefoundation_preferences.h"
#include "provider_resources.h"
#include "store_values.h"

namespace deskanchor {
namespace {

using deskanchor_test::DeskWorld;
using macsim::CFRef;

constexpr const char* kUuidA = "11111111-2222-3333-4444-555555555555";

std::string Plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + body + "</plist>";
}
std::string Choice(const std::string& inner) {
  return "<dict><key>Desktop</key><dict><key>Content</key><dict><key>Choices</key><array><dict>" + inner +
         "</dict></array></dict></dict></dict>";
}
std::string Files(std::initializer_list<std::string> entries) {
  std::string s = "<key>Files</key><array>";
  for (const auto& e : entries) s += e;
  return s + "</array>";
}

class Resolver : public DeskWorld {
 protected:
  void SetUp() override {
    DeskWorld::SetUp();
    primary_ = AddDisplay(CGRectMake(0, 0, 1440, 900), 2);
    macsim::set_display_uuid(primary_, kUuidA);
  }
  void Store(const std::string& root) { Write(kStorePath, Plist(root)); }
  std::vector<WallpaperEntry> Resolve() { return ResolveDesktopWallpapers(); }
  CGDirectDisplayID primary_;
};

TEST_F(Resolver, NoScreensGiveNoEntries) {
  macsim::window_server().removeDisplay(primary_);
  EXPECT_TRUE(Resolve().empty());
}

TEST_F(Resolver, WithoutAStoreTheWorkspacePictureIsUsedButNeverTheDefault) {
  const auto second = AddDisplay(CGRectMake(0, -1080, 1920, 1080));
  auto url = [](const char* text) {
    auto s = CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
    return CFRef<CFURLRef>::adopt(CFURLCreateWithString(nullptr, s.get(), nullptr));
  };
  macsim::set_desktop_image(primary_, url("file:///System/Library/CoreServices/DefaultDesktop.heic"), {});
  macsim::set_desktop_image(second, url("file:///Users/tester/Pictures/Not%20Checked.jpg"), {});
  const auto entries = Resolve();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, "/Users/tester/Pictures/Not Checked.jpg");
  EXPECT_EQ(entries[0].x, 0);
  EXPECT_EQ(entries[0].y, -1080);
  EXPECT_EQ(entries[0].width, 1920);
  EXPECT_EQ(entries[0].position, kPositionFill);
  EXPECT_EQ(entries[0].background, "#000000");
}

TEST_F(Resolver, FileEntriesTakeTheFirstThatExistsWithRelativeBeforeUrl) {
  Write("/Users/tester/Pictures/My Photo.heic", "x");
  Write("/Users/tester/Pictures/url.heic", "x");
  Store("<dict><key>AllSpacesAndDisplays</key>" +
        Choice(Files({"<dict><key>relative</key><string>file:///gone.heic</string></dict>",
                      "<integer>4</integer>",
                      "<dict><key>relative</key><string>file:///Users/tester/Pictures/My%20Photo.heic</string>"
                      "<key>url</key><string>file:///Users/tester/Pictures/url.heic</string></dict>"})) +
        "</dict>");
  const auto entries = Resolve();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, "/Users/tester/Pictures/My Photo.heic");
}

TEST_F(Resolver, PercentEncodedNulIsNeverAPath) {
  Write("/a.heic", "x");
  Store("<dict><key>AllSpacesAndDisplays</key>" +
        Choice(Files({"<string>file:///a.heic%00.txt</string>"})) + "</dict>");
  EXPECT_TRUE(Resolve().empty());
}

TEST_F(Resolver, ScreenRecordWinsAndOthersFallBackToAllSpaces) {
  const auto second = AddDisplay(CGRectMake(1440, 0, 1920, 1080));
  macsim::set_display_uuid(second, "99999999-2222-3333-4444-555555555555");
  Write("/own.heic", "x");
  Write("/all.heic", "x");
  Store(std::string("<dict><key>Displays</key><dict><key>") + kUuidA + "</key>" +
        Choice(Files({"<string>/own.heic</string>"})) + "</dict><key>AllSpacesAndDisplays</key>" +
        Choice(Files({"<string>/all.heic</string>"})) + "</dict>");
  const auto entries = Resolve();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].path, "/own.heic");
  EXPECT_EQ(entries[1].path, "/all.heic");
  EXPECT_EQ(entries[1].x, 1440);
}

TEST_F(Resolver, DesktopThatIsNotADictionaryHidesLinked) {
  Write("/linked.heic", "x");
  Store("<dict><key>AllSpacesAndDisplays</key><dict><key>Desktop</key><string>x</string><key>Linked</key>"
        "<dict><key>Content</key><dict><key>Choices</key><array><dict>" +
        Files({"<string>/linked.heic</string>"}) + "</dict></array></dict></dict></dict></dict>");
  EXPECT_TRUE(Resolve().empty());
}

TEST_F(Resolver, AerialProviderFindsTheVideoByUppercaseUuid) {
  plist_t config = plist_new_dict();
  plist_t assets = plist_new_array();
  plist_array_append_item(assets, plist_new_string("not-a-uuid"));
  plist_array_append_item(assets, plist_new_string("abcdef01-2345-6789-abcd-ef0123456789"));
  plist_dict_set_item(config, "assets", assets);
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(config, &bin, &length);
  std::string base64;
  {
    plist_t d = plist_new_data(bin, length);
    char* xml = nullptr;
    uint32_t xmlLength = 0;
    plist_t wrapper = plist_new_dict();
    plist_dict_set_item(wrapper, "Configuration", d);
    plist_to_xml(wrapper, &xml, &xmlLength);
    std::string text(xml, xmlLength);
    const size_t a = text.find("<data>"), b = text.find("</data>");
    base64 = text.substr(a + 6, b - a - 6);
    free(xml);
    plist_free(wrapper);
  }
  free(bin);
  plist_free(config);
  Write(std::string(kAerialFolder) + "/4KSDR/ABCDEF01-2345-6789-ABCD-EF0123456789.mov", "x");
  Store("<dict><key>AllSpacesAndDisplays</key>" +
        Choice("<key>Provider</key><string>com.apple.wallpaper.choice.aerials</string>"
               "<key>Configuration</key><data>" + base64 + "</data>") + "</dict>");
  const auto entries = Resolve();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, std::string(kAerialFolder) + "/4KSDR/ABCDEF01-2345-6789-ABCD-EF0123456789.mov");
}

TEST_F(Resolver, ExtensionStillFollowsTheAppearanceAndSkipsThumbnails) {
  const std::string contents = std::string(kExtensionsFolder) + "/Sonoma.appex/Contents";
  Write(contents + "/Info.plist", Plist("<dict><key>CFBundleIdentifier</key><string>com.example.sonoma</string></dict>"));
  Write(contents + "/Resources/thumbnail-dark.heic", "x");
  Write(contents + "/Resources/Sonoma-Dark.heic", "x");
  Write(contents + "/Resources/Sonoma-light.heic", "x");
  Store("<dict><key>AllSpacesAndDisplays</key>" + Choice("<key>Provider</key><string>com.example.sonoma</string>") +
        "</dict>");
  auto entries = Resolve();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, contents + "/Resources/Sonoma-light.heic");
  macsim::set_preference(macsim::cf_string(kCFPreferencesAnyApplication), "AppleInterfaceStyle",
                         CFRef<CFTypeRef>::adopt(CFStringCreateWithCString(nullptr, "dARK", kCFStringEncodingUTF8)));
  entries = Resolve();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, contents + "/Resources/Sonoma-Dark.heic");
  // The table was built by the first lookup: an extension installed now is not seen.
  Write(std::string(kExtensionsFolder) + "/Later.appex/Contents/Info.plist",
        Plist("<dict><key>CFBundleIdentifier</key><string>com.example.later</string></dict>"));
  EXPECT_FALSE(ProviderResources("com.example.later"));
}

TEST_F(Resolver, ExtensionTableIsBuiltOnceWhenThreadsAskTogether) {
  // The table is built once per process, and another test of this binary may have built it already:
  // the race runs in a process of its own (re-executed, so that nothing is inherited).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string contents = std::string(kExtensionsFolder) + "/Race.appex/Contents";
        Write(contents + "/Info.plist", Plist("<dict><key>CFBundleIdentifier</key><string>com.example.race</string></dict>"));
        std::vector<std::optional<std::string>> answers(8);
        std::vector<std::thread> threads;
        for (auto& answer : answers) threads.emplace_back([&answer] { answer = ProviderResources("com.example.race"); });
        for (auto& t : threads) t.join();
        int wrong = 0;
        for (const auto& answer : answers) wrong += answer != contents + "/Resources";
        std::fprintf(stderr, "%d wrong answers", wrong);
        std::exit(wrong == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^0 wrong answers$");
}

TEST_F(Resolver, MalformedStoreLeavesTheScreenOut) {
  Write(kStorePath, "bplist00 not really");
  EXPECT_TRUE(Resolve().empty());  // unreadable store: no store, and no workspace picture set
}

struct PositionCase {
  std::optional<int64_t> scaling;
  std::optional<bool> clipping;
  int expected;
};

TEST(DesktopPlacement, PositionCodeTable) {
  const PositionCase cases[] = {
      {std::nullopt, std::nullopt, 4}, {std::nullopt, false, 4}, {0, std::nullopt, 3}, {1, true, 2},
      {2, false, 0},                   {3, std::nullopt, 4},     {3, true, 4},         {3, false, 3},
      {-1, false, 3},                  {7, std::nullopt, 4},
  };
  for (const auto& c : cases) {
    auto options = CFRef<CFMutableDictionaryRef>::adopt(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (c.scaling) {
      auto n = CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberSInt64Type, &*c.scaling));
      CFDictionarySetValue(options.get(), NSWorkspaceDesktopImageScalingKey, n.get());
    }
    if (c.clipping) CFDictionarySetValue(options.get(), NSWorkspaceDesktopImageAllowClippingKey, *c.clipping ? kCFBooleanTrue : kCFBooleanFalse);
    EXPECT_EQ(PositionCode(options.get()), c.expected) << "scaling " << c.scaling.value_or(-99);
  }
  EXPECT_EQ(PositionCode(nullptr), kPositionFill);
}

TEST(DesktopPlacement, BackgroundColourIsClampedAndRoundedHalfAway) {
  struct Case {
    CFRef<const NSColor*> color;
    const char* expected;
  };
  const Case cases[] = {
      {NSColor::colorWithComponents(NSColorSpace::sRGBColorSpace(), 1.0, 0.5, 0.0, 1), "#ff8000"},
      {NSColor::colorWithComponents(NSColorSpace::sRGBColorSpace(), 1.2, -0.3, NAN, 1), "#ff0000"},
      {NSColor::colorWithComponents(NSColorSpace::genericGrayColorSpace(), 0.5, 0, 0, 1), "#808080"},
      {NSColor::patternColor(), "#000000"},
  };
  for (const auto& c : cases) {
    CFTypeRef key = NSWorkspaceDesktopImageFillColorKey, value = c.color.get();
    auto options = CFRef<CFDictionaryRef>::adopt(CFDictionaryCreate(nullptr, &key, &value, 1, nullptr, nullptr));
    EXPECT_EQ(BackgroundColor(options.get()), c.expected);
  }
  EXPECT_EQ(BackgroundColor(nullptr), std::string("#000000"));
}

TEST(StoreValues, CollectStringsIsDepthFirstAndBounded) {
  std::vector<std::string> strings;
  CollectStrings(nullptr, strings);
  EXPECT_TRUE(strings.empty());
  // Nesting past the bound stops collection instead of the stack.
  CFRef<CFTypeRef> value = CFRef<CFTypeRef>::adopt(CFStringCreateWithCString(nullptr, "deep", kCFStringEncodingUTF8));
  for (int i = 0; i < 10000; ++i) {
    CFTypeRef v = value.get();
    value = CFRef<CFTypeRef>::adopt(CFArrayCreate(nullptr, &v, 1, &kCFTypeArrayCallBacks));
  }
  CollectStrings(value.get(), strings);
  EXPECT_TRUE(strings.empty());
}

}  // namespace
}  // namespace deskanchor
