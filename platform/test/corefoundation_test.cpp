#include "macsim/corefoundation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

using macsim::CFRef;

// Every test must leave the live-object count where it found it.
class CoreFoundationTest : public ::testing::Test {
 protected:
  void SetUp() override { live_before_ = macsim::cf_live_count(); }
  void TearDown() override { EXPECT_EQ(macsim::cf_live_count(), live_before_) << "CF objects leaked"; }

  static CFRef<CFStringRef> str(const char* text) {
    return CFRef<CFStringRef>::adopt(CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8));
  }
  template <class T>
  static CFRef<CFNumberRef> num(CFNumberType type, T value) {
    return CFRef<CFNumberRef>::adopt(CFNumberCreate(kCFAllocatorDefault, type, &value));
  }

 private:
  long live_before_ = 0;
};

TEST_F(CoreFoundationTest, RetainReleaseAndLiveCount) {
  const long before = macsim::cf_live_count();
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, "x", kCFStringEncodingUTF8);
  EXPECT_EQ(macsim::cf_live_count(), before + 1);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  CFRetain(s);
  EXPECT_EQ(CFGetRetainCount(s), 2);
  CFRelease(s);
  EXPECT_EQ(macsim::cf_live_count(), before + 1);
  CFRelease(s);
  EXPECT_EQ(macsim::cf_live_count(), before);
}

TEST_F(CoreFoundationTest, ConstantsAreImmortalAndUncounted) {
  const long before = macsim::cf_live_count();
  CFStringRef key = CFSTR("kCGWindowOwnerPID");
  EXPECT_EQ(key, CFSTR("kCGWindowOwnerPID"));  // interned
  CFRelease(key);
  CFRelease(kCFBooleanTrue);
  EXPECT_STREQ(CFStringGetCStringPtr(key, kCFStringEncodingUTF8), "kCGWindowOwnerPID");
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
  EXPECT_EQ(macsim::cf_live_count(), before);
}

TEST_F(CoreFoundationTest, CFRefAdoptsRetainsAndDetaches) {
  auto a = str("a");
  EXPECT_EQ(CFGetRetainCount(a.get()), 1);
  {
    auto copy = a;
    EXPECT_EQ(CFGetRetainCount(a.get()), 2);
    auto retained = CFRef<CFStringRef>::retain(a.get());
    EXPECT_EQ(CFGetRetainCount(a.get()), 3);
  }
  EXPECT_EQ(CFGetRetainCount(a.get()), 1);
  CFStringRef raw = a.detach();
  EXPECT_FALSE(a);
  CFRelease(raw);
}

TEST_F(CoreFoundationTest, StringsMeasureUtf16AndRefuseSmallBuffers) {
  auto s = str("caf\xC3\xA9 \xF0\x9F\x8E\xA4");  // "café 🎤": 6 code points, the emoji is 2 UTF-16 units
  EXPECT_EQ(CFStringGetLength(s.get()), 7);
  char small[4];
  EXPECT_FALSE(CFStringGetCString(s.get(), small, sizeof small, kCFStringEncodingUTF8));
  char big[32];
  ASSERT_TRUE(CFStringGetCString(s.get(), big, sizeof big, kCFStringEncodingUTF8));
  EXPECT_STREQ(big, "caf\xC3\xA9 \xF0\x9F\x8E\xA4");
  EXPECT_FALSE(CFStringGetCString(s.get(), big, sizeof big, kCFStringEncodingASCII));
  EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "\xC3(", kCFStringEncodingUTF8), nullptr);
  EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "\xE2\x82", kCFStringEncodingUTF8), nullptr);
  EXPECT_TRUE(CFEqual(s.get(), str("caf\xC3\xA9 \xF0\x9F\x8E\xA4").get()));
  EXPECT_EQ(CFStringCompare(str("a").get(), str("b").get(), 0), kCFCompareLessThan);
  EXPECT_EQ(macsim::cf_string(s.get()), "caf\xC3\xA9 \xF0\x9F\x8E\xA4");
}

TEST_F(CoreFoundationTest, NumbersConvertAndReportLoss) {
  int32_t i32 = 0;
  int64_t i64 = 0;
  double d = 0;
  auto big = num<int64_t>(kCFNumberSInt64Type, int64_t{1} << 40);
  EXPECT_FALSE(CFNumberGetValue(big.get(), kCFNumberSInt32Type, &i32));  // does not fit
  EXPECT_TRUE(CFNumberGetValue(big.get(), kCFNumberSInt64Type, &i64));
  EXPECT_EQ(i64, int64_t{1} << 40);

  auto real = num<double>(kCFNumberFloat64Type, 2.5);
  EXPECT_TRUE(CFNumberIsFloatType(real.get()));
  EXPECT_FALSE(CFNumberGetValue(real.get(), kCFNumberIntType, &i32));  // fraction lost
  EXPECT_EQ(i32, 2);
  EXPECT_TRUE(CFNumberGetValue(real.get(), kCFNumberCGFloatType, &d));
  EXPECT_EQ(d, 2.5);

  auto pid = num<int>(kCFNumberIntType, 42);
  EXPECT_EQ(CFNumberGetType(pid.get()), kCFNumberIntType);
  EXPECT_TRUE(CFNumberGetValue(pid.get(), kCFNumberDoubleType, &d));
  EXPECT_EQ(d, 42.0);
  EXPECT_TRUE(CFEqual(pid.get(), num<double>(kCFNumberDoubleType, 42.0).get()));
  EXPECT_EQ(CFHash(pid.get()), CFHash(num<double>(kCFNumberDoubleType, 42.0).get()));

  auto small = num<float>(kCFNumberFloat32Type, 0.5f);
  float f = 0;
  EXPECT_TRUE(CFNumberGetValue(small.get(), kCFNumberFloatType, &f));
  EXPECT_EQ(f, 0.5f);
}

TEST_F(CoreFoundationTest, DictionaryTellsMissingFromWrongTypedKeys) {
  auto dict = CFRef<CFMutableDictionaryRef>::adopt(CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(dict.get(), CFSTR("kCGWindowOwnerPID"), str("not a number").get());
  CFDictionarySetValue(dict.get(), CFSTR("kCGWindowLayer"), num<int>(kCFNumberIntType, 0).get());

  EXPECT_EQ(CFDictionaryGetCount(dict.get()), 2);
  EXPECT_FALSE(CFDictionaryContainsKey(dict.get(), CFSTR("kCGWindowName")));
  EXPECT_EQ(CFDictionaryGetValue(dict.get(), CFSTR("kCGWindowName")), nullptr);

  CFTypeRef pid = CFDictionaryGetValue(dict.get(), CFSTR("kCGWindowOwnerPID"));
  ASSERT_NE(pid, nullptr);
  EXPECT_NE(CFGetTypeID(pid), CFNumberGetTypeID());
  EXPECT_EQ(CFGetTypeID(pid), CFStringGetTypeID());

  // Keys compare by value, not identity.
  EXPECT_TRUE(CFDictionaryContainsKey(dict.get(), str("kCGWindowLayer").get()));

  // Replacing releases the old value; removing releases key and value.
  const long live = macsim::cf_live_count();
  CFDictionarySetValue(dict.get(), CFSTR("kCGWindowOwnerPID"), num<int>(kCFNumberIntType, 7).get());
  EXPECT_EQ(macsim::cf_live_count(), live);
  CFDictionaryRemoveValue(dict.get(), CFSTR("kCGWindowLayer"));
  EXPECT_EQ(macsim::cf_live_count(), live - 1);
  EXPECT_EQ(CFDictionaryGetCount(dict.get()), 1);
}

TEST_F(CoreFoundationTest, DictionaryKeepsInsertionOrderAndHoldsReferences) {
  CFTypeRef keys[] = {CFSTR("uid"), CFSTR("drift")};
  auto uid = str("ABC");
  CFTypeRef values[] = {uid.get(), kCFBooleanTrue};
  auto dict = CFRef<CFDictionaryRef>::adopt(CFDictionaryCreate(kCFAllocatorDefault, keys, values, 2,
                                                               &kCFTypeDictionaryKeyCallBacks,
                                                               &kCFTypeDictionaryValueCallBacks));
  EXPECT_EQ(CFGetRetainCount(uid.get()), 2);
  CFTypeRef got_keys[2];
  CFDictionaryGetKeysAndValues(dict.get(), got_keys, nullptr);
  EXPECT_TRUE(CFEqual(got_keys[0], CFSTR("uid")));
  EXPECT_TRUE(CFEqual(got_keys[1], CFSTR("drift")));
  dict.reset();
  EXPECT_EQ(CFGetRetainCount(uid.get()), 1);
}

TEST_F(CoreFoundationTest, ArraysRetainAppendAndRemove) {
  auto a = str("a");
  auto array = CFRef<CFMutableArrayRef>::adopt(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(array.get(), a.get());
  CFArrayAppendValue(array.get(), kCFBooleanFalse);
  EXPECT_EQ(CFArrayGetCount(array.get()), 2);
  EXPECT_EQ(CFGetRetainCount(a.get()), 2);
  EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), 0), a.get());
  EXPECT_TRUE(CFArrayContainsValue(array.get(), CFRangeMake(0, 2), str("a").get()));
  CFArrayRemoveValueAtIndex(array.get(), 0);
  EXPECT_EQ(CFGetRetainCount(a.get()), 1);
  EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), 0), kCFBooleanFalse);

  CFTypeRef values[] = {a.get(), a.get()};
  auto fixed = CFRef<CFArrayRef>::adopt(CFArrayCreate(kCFAllocatorDefault, values, 2, &kCFTypeArrayCallBacks));
  EXPECT_EQ(CFGetRetainCount(a.get()), 3);
}

TEST_F(CoreFoundationTest, DataAndUuidAndDate) {
  const uint8_t bytes[] = {1, 2, 3};
  auto data = CFRef<CFDataRef>::adopt(CFDataCreate(kCFAllocatorDefault, bytes, 3));
  EXPECT_EQ(CFDataGetLength(data.get()), 3);
  EXPECT_EQ(std::memcmp(CFDataGetBytePtr(data.get()), bytes, 3), 0);
  auto growing = CFRef<CFMutableDataRef>::adopt(CFDataCreateMutable(kCFAllocatorDefault, 0));
  CFDataAppendBytes(growing.get(), bytes, 3);
  EXPECT_TRUE(CFEqual(growing.get(), data.get()));

  auto uuid = CFRef<CFUUIDRef>::adopt(CFUUIDCreate(kCFAllocatorDefault));
  auto text = CFRef<CFStringRef>::adopt(CFUUIDCreateString(kCFAllocatorDefault, uuid.get()));
  const std::string s = macsim::cf_string(text.get());
  ASSERT_EQ(s.size(), 36u);
  EXPECT_EQ(s[8], '-');
  EXPECT_EQ(s[14], '4');  // version 4
  EXPECT_EQ(s, [&] {
    std::string upper = s;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
  }());
  auto parsed = CFRef<CFUUIDRef>::adopt(CFUUIDCreateFromString(kCFAllocatorDefault, text.get()));
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(CFEqual(parsed.get(), uuid.get()));
  EXPECT_EQ(CFUUIDCreateFromString(kCFAllocatorDefault, CFSTR("nope")), nullptr);
  auto other = CFRef<CFUUIDRef>::adopt(CFUUIDCreate(kCFAllocatorDefault));
  EXPECT_FALSE(CFEqual(other.get(), uuid.get()));

  auto date = CFRef<CFDateRef>::adopt(CFDateCreate(kCFAllocatorDefault, 1000.0));
  EXPECT_EQ(CFDateGetAbsoluteTime(date.get()), 1000.0);
  EXPECT_GT(CFAbsoluteTimeGetCurrent(), 7e8);  // after 2023, counted from 2001
}

// A facade's own CF type, as AXUIElementRef will be.
struct FacadeObject final : macsim::CFObject {
  static CFTypeID type() {
    static const CFTypeID id = macsim::cf_register_type("FacadeObject");
    return id;
  }
  FacadeObject() : CFObject(type()) {}
};

TEST_F(CoreFoundationTest, FacadeTypesShareTheBase) {
  auto* object = new FacadeObject;
  EXPECT_EQ(CFGetTypeID(object), FacadeObject::type());
  EXPECT_NE(FacadeObject::type(), CFStringGetTypeID());
  auto name = CFRef<CFStringRef>::adopt(CFCopyTypeIDDescription(FacadeObject::type()));
  EXPECT_EQ(macsim::cf_string(name.get()), "FacadeObject");
  auto array = CFRef<CFMutableArrayRef>::adopt(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(array.get(), object);
  CFRelease(object);  // the array keeps it alive
  EXPECT_EQ(CFGetTypeID(CFArrayGetValueAtIndex(array.get(), 0)), FacadeObject::type());
}

using CoreFoundationDeathTest = CoreFoundationTest;

TEST_F(CoreFoundationDeathTest, MisuseAbortsWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(CFRelease(nullptr), "CFRelease called with NULL");
  EXPECT_DEATH(
      {
        auto array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
        CFArrayGetValueAtIndex(array, 0);
      },
      "out of bounds");
  EXPECT_DEATH(CFStringGetLength(reinterpret_cast<CFStringRef>(kCFBooleanTrue)), "wrong CF type");
  EXPECT_DEATH(
      {
        auto fixed = CFArrayCreate(kCFAllocatorDefault, nullptr, 0, &kCFTypeArrayCallBacks);
        CFArrayAppendValue(const_cast<CFMutableArrayRef>(fixed), kCFBooleanTrue);
      },
      "immutable");
}

}  // namespace
