// The accessibility process-trust query that every function of the addon starts from.
#pragma once

namespace pointerscope {

// Whether the process is trusted now. The prompting check lets the system show its permission
// dialog (it does not wait for the user); the silent one never does.
bool PromptingTrustCheck();
bool SilentTrustCheck();

}  // namespace pointerscope
