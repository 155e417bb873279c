// Property lists, file URLs and root-confined file access over untrusted input.
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "macsim/corefoundation_propertylist.h"
#include "macsim/corefoundation_url.h"
#include "macsim/foundation_files.h"
#include "macsim/world.h"

namespace {

using macsim::CFRef;
namespace fs = std::filesystem;

CFRef<CFTypeRef> parse(const std::string& bytes) {
  auto data = CFRef<CFDataRef>::adopt(
      CFDataCreate(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
  return CFRef<CFTypeRef>::adopt(CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
}

std::string binary_of(plist_t root) {
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bin, &length);
  std::string out(bin, length);
  free(bin);
  plist_free(root);
  return out;
}

std::string nested_xml(int depth) {
  std::string s = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  for (int i = 0; i < depth; ++i) s += "<array>";
  for (int i = 0; i < depth; ++i) s += "</array>";
  return s + "</plist>";
}

std::string file_path_of(const char* url) {
  auto text = CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, url, kCFStringEncodingUTF8));
  auto u = CFRef<CFURLRef>::adopt(CFURLCreateWithString(nullptr, text.get(), nullptr));
  if (!u) return "<invalid>";
  auto path = CFRef<CFStringRef>::adopt(CFURLCopyFileSystemPath(u.get(), kCFURLPOSIXPathStyle));
  return path ? macsim::cf_string(path.get()) : "<none>";
}

TEST(PropertyList, ReadsXmlDictionaryWithNestedValues) {
  auto value = parse(
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>A</key><array><string>x</string>"
      "<integer>7</integer><true/><data>AQID</data></array></dict></plist>");
  ASSERT_TRUE(value);
  ASSERT_EQ(CFGetTypeID(value.get()), CFDictionaryGetTypeID());
  auto array = static_cast<CFArrayRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(value.get()), CFSTR("A")));
  ASSERT_EQ(CFArrayGetCount(array), 4);
  EXPECT_EQ(macsim::cf_string(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, 0))), "x");
  EXPECT_EQ(CFGetTypeID(CFArrayGetValueAtIndex(array, 1)), CFNumberGetTypeID());
  EXPECT_EQ(CFArrayGetValueAtIndex(array, 2), kCFBooleanTrue);
  EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(CFArrayGetValueAtIndex(array, 3))), 3);
}

TEST(PropertyList, ReadsBinary) {
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "Provider", plist_new_string("com.example.aerials"));
  auto value = parse(binary_of(root));
  ASSERT_TRUE(value);
  EXPECT_EQ(macsim::cf_string(static_cast<CFStringRef>(
                CFDictionaryGetValue(static_cast<CFDictionaryRef>(value.get()), CFSTR("Provider")))),
            "com.example.aerials");
}

TEST(PropertyList, RefusesNestingBeyondTheLimitInEitherFormat) {
  EXPECT_TRUE(parse(nested_xml(kCFPropertyListMaxDepth - 2)));
  EXPECT_FALSE(parse(nested_xml(100000)));  // would overflow libplist's recursion
  plist_t root = plist_new_array(), cur = root;
  for (int i = 0; i < 1000; ++i) {
    plist_t next = plist_new_array();
    plist_array_append_item(cur, next);
    cur = next;
  }
  EXPECT_FALSE(parse(binary_of(root)));
}

TEST(PropertyList, RefusesStrayCloseTagsThatWouldHideNesting) {
  std::string s = "<?xml version=\"1.0\"?><plist version=\"1.0\"><!-- </array></array> -->";
  for (int i = 0; i < 300; ++i) s += "<array></dict>";
  EXPECT_FALSE(parse(s + "</plist>"));
}

TEST(PropertyList, RefusesSharedReferencesThatExpandBeyondTheLimit) {
  // Each level is an array holding the level below twice: 2^40 values once copied.
  std::string objects;
  std::vector<uint64_t> offsets;
  const int levels = 40;
  offsets.push_back(8);
  objects += '\x08';  // false
  for (int i = 1; i <= levels; ++i) {
    offsets.push_back(8 + objects.size());
    objects += '\xA2';
    objects += static_cast<char>(i - 1);
    objects += static_cast<char>(i - 1);
  }
  std::string file = "bplist00" + objects;
  const uint64_t table = file.size();
  for (uint64_t o : offsets) file += static_cast<char>(o);
  std::string trailer(32, '\0');
  trailer[6] = 1;  // offset size
  trailer[7] = 1;  // ref size
  trailer[15] = static_cast<char>(levels + 1);
  trailer[23] = static_cast<char>(levels);
  trailer[31] = static_cast<char>(table);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(parse(file + trailer));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(PropertyList, RefusesGarbageAndCycles) {
  EXPECT_FALSE(parse("not a plist"));
  EXPECT_FALSE(parse("bplist00garbage"));
  // An array that holds itself.
  std::string file = "bplist00\xA1\x00";
  file += '\x08';
  std::string trailer(32, '\0');
  trailer[6] = 1, trailer[7] = 1, trailer[15] = 1, trailer[23] = 0, trailer[31] = 10;
  EXPECT_FALSE(parse(file + trailer));
}

TEST(PropertyList, RefusesKeysThatAreNotText) {
  // A binary list whose ASCII-typed key holds a byte above 0x7F (found by the store fuzzer).
  static const char kList[] = "\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x5f\x10\x14\x41\x6c\x6c\x53\x70\x61\x63\x65\x73\x41\x6e\x64\xf0\x69\x73\x70\x6c\x61\x79\x73\xd1\x03\x04\x56\x4c\x69\x6e\x6b\x65\x64\xd1\x05\x06\x57\x43\x6f\x6e\x74\x65\x6e\x74\xd1\x07\x08\x57\x43\x68\x6f\x69\x63\x65\x73\xa1\x09\xd1\x0a\x0b\x58\x50\x72\x6f\x76\x69\x64\x65\x72\x5d\x63\x6f\x6d\x2e\x65\x78\x61\x6d\x70\x6c\x65\x2e\x61\x08\x0b\x22\x25\x2c\x2f\x34\x3a\x42\x44\x47\x50\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x0c\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x5e";
  EXPECT_FALSE(parse(std::string(kList, sizeof kList - 1)));
}

TEST(PropertyList, RefusesNulCharactersThatLibplistWouldAssertOn) {
  const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>";
  EXPECT_FALSE(parse(head + std::string("x\0y", 3) + "</string></dict></plist>"));
  EXPECT_FALSE(parse(head + "x&#x000;y</string></dict></plist>"));
  EXPECT_TRUE(parse(head + "x&#x41;y</string></dict></plist>"));
  // bplist00, an ASCII string "a\0b", offset table, trailer.
  std::string file = std::string("bplist00\x53" "a\0b", 12);
  file += '\x08';
  std::string trailer(32, '\0');
  trailer[6] = 1, trailer[7] = 1, trailer[15] = 1, trailer[23] = 0, trailer[31] = 12;
  EXPECT_FALSE(parse(file + trailer));
}

TEST(FileURL, DecodesPercentEscapesAndRefusesWhatCannotNameAFile) {
  EXPECT_EQ(file_path_of("file:///Users/a/My%20Picture.heic"), "/Users/a/My Picture.heic");
  EXPECT_EQ(file_path_of("file://localhost/a/b.jpg"), "/a/b.jpg");
  EXPECT_EQ(file_path_of("file:///a/b%00.jpg"), "<none>");
  EXPECT_EQ(file_path_of("file:///a/%FF.jpg"), "<none>");
  EXPECT_EQ(file_path_of("file://server/a.jpg"), "<none>");
  EXPECT_EQ(file_path_of("https://example.com/a.jpg"), "<none>");
  EXPECT_EQ(file_path_of("file:///a/%4"), "<invalid>");
  EXPECT_EQ(file_path_of("no scheme"), "<invalid>");
}

class RootedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("macsim_files_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Library");
    std::ofstream(root_ / "Library" / "a.txt") << "hello";
    macsim::world().setRoot(root_);
  }
  void TearDown() override {
    macsim::world().setRoot({});
    fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(RootedFiles, PathsStayInsideTheRoot) {
  auto* files = NSFileManager::defaultManager();
  EXPECT_TRUE(files->fileExistsAtPath("/Library/a.txt"));
  EXPECT_TRUE(files->fileExistsAtPath("/../../Library/a.txt"));  // ".." stops at the root
  fs::create_symlink("/etc/passwd", root_ / "Library" / "escape");
  EXPECT_FALSE(files->fileExistsAtPath("/Library/escape"));  // resolved inside the root: absent
  EXPECT_FALSE(files->fileExistsAtPath("/etc/passwd"));
  EXPECT_FALSE(files->fileExistsAtPath(std::string("/Library/a.txt\0x", 16)));
  EXPECT_FALSE(files->fileExistsAtPath("Library/a.txt"));  // relative
  const auto names = files->contentsOfDirectoryAtPath("/Library");
  ASSERT_TRUE(names);
  EXPECT_EQ(names->size(), 2u);
}

TEST_F(RootedFiles, ReadsOnlyRegularFilesWithinTheSizeLimit) {
  EXPECT_EQ(macsim::read_regular_file("/Library/a.txt", 100)->size(), 5u);
  EXPECT_FALSE(macsim::read_regular_file("/Library/a.txt", 4));
  EXPECT_FALSE(macsim::read_regular_file("/Library", 100));
  ASSERT_EQ(::mkfifo((root_ / "Library" / "fifo").c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(macsim::read_regular_file("/Library/fifo", 100));  // no writer: must not block
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(UnrootedFiles, RefusesDevices) {
  macsim::world().setRoot({});
  EXPECT_FALSE(macsim::read_regular_file("/dev/zero", 1 << 20));
  EXPECT_LT(macsim::open_regular_file("/dev/null"), 0);
}

}  // namespace
