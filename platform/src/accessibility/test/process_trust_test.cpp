#include <gtest/gtest.h>

#include "macsim/accessibility.h"
#include "macsim/world.h"

namespace {

class ProcessTrust : public ::testing::Test {
 protected:
  void SetUp() override { macsim::world().reset(); }
};

TEST_F(ProcessTrust, FreshMachineGrantsNothing) {
  EXPECT_FALSE(macsim::permissions().accessibility());
  EXPECT_FALSE(macsim::permissions().screenRecording());
  EXPECT_FALSE(AXIsProcessTrusted());
}

TEST_F(ProcessTrust, ChecksAreRecordedAsPromptsOrSilent) {
  macsim::permissions().setAccessibility(true);
  EXPECT_TRUE(AXIsProcessTrusted());
  EXPECT_TRUE(AXIsProcessTrustedWithOptions(nullptr));

  CFTypeRef keys[] = {kAXTrustedCheckOptionPrompt};
  CFTypeRef no[] = {kCFBooleanFalse};
  CFTypeRef yes[] = {kCFBooleanTrue};
  CFDictionaryRef silent = CFDictionaryCreate(nullptr, keys, no, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionaryRef prompt = CFDictionaryCreate(nullptr, keys, yes, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  EXPECT_TRUE(AXIsProcessTrustedWithOptions(silent));
  EXPECT_TRUE(AXIsProcessTrustedWithOptions(prompt));
  CFRelease(silent);
  CFRelease(prompt);

  EXPECT_EQ(macsim::permissions().accessibilitySilentChecks(), 3);
  EXPECT_EQ(macsim::permissions().accessibilityPrompts(), 1);
}

TEST_F(ProcessTrust, PromptDoesNotGrantAndResetForgets) {
  CFTypeRef keys[] = {kAXTrustedCheckOptionPrompt};
  CFTypeRef yes[] = {kCFBooleanTrue};
  CFDictionaryRef prompt = CFDictionaryCreate(nullptr, keys, yes, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  EXPECT_FALSE(AXIsProcessTrustedWithOptions(prompt));
  CFRelease(prompt);
  macsim::permissions().setScreenRecording(true);
  macsim::world().reset();
  EXPECT_EQ(macsim::permissions().accessibilityPrompts(), 0);
  EXPECT_FALSE(macsim::permissions().screenRecording());
}

}  // namespace
