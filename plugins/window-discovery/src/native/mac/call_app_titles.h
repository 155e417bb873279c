// Call-app title watching: the host names call applications by words that occur in their names or
// bundle identifiers; every running application that matches gets an accessibility observer whose
// title and new-window notifications become "call-app-titles" events, and the watch follows
// launches and quits. Main thread only, like the accessibility events: the exports, the observers'
// callbacks (main run loop) and the workspace blocks (main queue).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "event_channel.h"

namespace panescout {

struct CallAppTitleEvent {
  std::string title;
  pid_t pid = 0;
};

struct CallAppWindowTitle {
  std::string appName;
  std::string title;
  pid_t pid = 0;
};

// Starts a watch over `names` sending to `channel` (which may be null: the watch then sends
// nothing). The caller has ended any running watch first.
void StartCallAppWatch(const std::vector<std::string>& names, EventChannelPtr<CallAppTitleEvent> channel);
// Ends the watch: workspace observers, every application observer, the names and the channel.
void StopWatchingCallAppTitlesImpl();

// Whether one of the watched names occurs in `text`, both lowercased without regard to the locale.
// A missing text matches nothing, and so does an empty name.
bool IsWatchedApp(const std::optional<std::string>& text);

// The titled windows of every running application that matches the running watch or one of
// `names`, by application in the workspace's order and by window in accessibility order. Empty
// without the accessibility permission.
std::vector<CallAppWindowTitle> ListCallAppWindowTitles(const std::vector<std::string>& names);

// State, for tests.
bool IsCallAppObserved(pid_t pid);
size_t CallAppObserverCount();
bool CallAppWatchRunning();

}  // namespace panescout
