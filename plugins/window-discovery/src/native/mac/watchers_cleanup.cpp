#include "watchers_cleanup.h"

#include "audio_processes.h"
#include "ax_events.h"
#include "call_app_titles.h"
#include "macsim/appkit.h"
#include "macsim/dispatch.h"

namespace panescout {
namespace {

// The observers, the focus state, the call-app watch and their callbacks belong to the main thread, which their run-loop
// and main-queue callbacks share without a lock.
void StopMainThreadWatchers() {
  StopWatchingCallAppTitlesImpl();
  StopGlobalFocusObserverImpl();
  SetAxEventChannel(nullptr);
}

}  // namespace

void StopAllWatchers() {
  // The audio watch locks its own state and ends here, on whichever thread; so does a test flood,
  // whose thread must not outlive the environment.
  StopWatchingAudioProcessesImpl();
  StopAudioProcessFlood();
  if (NSThread::isMainThread()) {
    StopMainThreadWatchers();
  } else {
    // A Worker's environment ends on its own thread: the main thread's state is ended there, in
    // turn with its other work, instead of racing it from here.
    dispatch_async(dispatch_get_main_queue(), [] { StopMainThreadWatchers(); });
  }
}

}  // namespace panescout
