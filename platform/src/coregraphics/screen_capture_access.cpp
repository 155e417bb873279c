// The screen-recording permission as CoreGraphics reports it, from the permissions area.
#include "macsim/accessibility.h"
#include "macsim/coregraphics.h"
#include "macsim/faults.h"

bool CGPreflightScreenCaptureAccess() {
  macsim::fault_point("CGPreflightScreenCaptureAccess");
  return macsim::permissions().screenRecording();
}

bool CGRequestScreenCaptureAccess() {
  macsim::fault_point("CGRequestScreenCaptureAccess");
  macsim::permissions().recordScreenRecordingRequest();
  return macsim::permissions().screenRecording();
}
