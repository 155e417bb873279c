#include "trust_check.h"

#include "macsim/accessibility.h"

namespace pointerscope {
namespace {

bool TrustCheck(bool prompt) {
  CFTypeRef keys[] = {kAXTrustedCheckOptionPrompt};
  CFTypeRef values[] = {prompt ? kCFBooleanTrue : kCFBooleanFalse};
  auto options = macsim::CFRef<CFDictionaryRef>::adopt(CFDictionaryCreate(
      nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  return AXIsProcessTrustedWithOptions(options.get());
}

}  // namespace

bool PromptingTrustCheck() { return TrustCheck(true); }
bool SilentTrustCheck() { return TrustCheck(false); }

}  // namespace pointerscope
