// Accessibility stand-in: the privacy permissions of the process (accessibility trust and screen
// recording), process trust checks, and the accessibility element tree of the simulated desktop.
#pragma once

#include <cstdint>

#include "macsim/corefoundation.h"
#include "macsim/export.h"

namespace macsim {

// The privacy permissions the user granted to this process. A reset world is a fresh machine:
// nothing is granted and nothing has been asked.
class MACSIM_API Permissions {
 public:
  bool accessibility() const;
  void setAccessibility(bool granted);
  bool screenRecording() const;
  void setScreenRecording(bool granted);

  // Trust checks as the process made them: with the prompt option set (the system would ask the
  // user; granting stays the user's act, so a prompt changes nothing) or silently.
  int accessibilityPrompts() const;
  int accessibilitySilentChecks() const;
  // Screen-recording access requests (the CoreGraphics facade records its own).
  int screenRecordingRequests() const;
  void recordScreenRecordingRequest();

  // Back to a fresh machine (also done by World::reset).
  void reset();

  struct State;

 private:
  friend MACSIM_API Permissions& permissions();
  Permissions();
  State* state_;
};

MACSIM_API Permissions& permissions();

}  // namespace macsim

// ---- process trust ----
// Key of the options dictionary: a true CFBoolean asks the system to prompt the user.
MACSIM_API extern const CFStringRef kAXTrustedCheckOptionPrompt;

// A silent check.
MACSIM_API Boolean AXIsProcessTrusted();
// A prompt when `options` holds kAXTrustedCheckOptionPrompt = true, a silent check otherwise
// (NULL options included).
MACSIM_API Boolean AXIsProcessTrustedWithOptions(CFDictionaryRef options);
