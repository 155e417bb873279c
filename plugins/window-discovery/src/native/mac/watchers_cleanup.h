// What a JavaScript environment's end does to the module's process-wide watchers: every watch and
// observer ends, whichever environment started it, and the event callbacks are released.
#pragma once

namespace panescout {

void StopAllWatchers();

}  // namespace panescout
