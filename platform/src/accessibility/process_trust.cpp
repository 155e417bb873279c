#include "macsim/accessibility.h"

const CFStringRef kAXTrustedCheckOptionPrompt = CFSTR("AXTrustedCheckOptionPrompt");

Boolean AXIsProcessTrusted() { return macsim::permissions().checkAccessibilityTrust(false); }

Boolean AXIsProcessTrustedWithOptions(CFDictionaryRef options) {
  bool prompt = false;
  if (options) {
    CFTypeRef value = CFDictionaryGetValue(options, kAXTrustedCheckOptionPrompt);
    prompt = value && CFGetTypeID(value) == CFBooleanGetTypeID() &&
             CFBooleanGetValue(static_cast<CFBooleanRef>(value));
  }
  return macsim::permissions().checkAccessibilityTrust(prompt);
}
