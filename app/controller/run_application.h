#pragma once
// The windowed application on the calling (main) thread.

#include <string>

#include "app/controller/operations.h"
#include "common/result.h"

namespace tovexa::app {

// Runs until the window is closed; the toolkit's description when the window
// or its event loop could not be set up. A platform back-end that cannot be
// loaded at all ends the process with NO_DISPLAY_TEXT on standard error and
// status 1, since the toolkit gives no way back from it. `audio_file`, unless
// empty, is chosen as a drop would choose it; so are the files the system
// asks the application to open (macOS's file-open event).
Status run_application(Operations operations, const std::string& audio_file = {});

// The file chooser, the browser opener and the environment of the system,
// with the board operations left for the caller to fill.
Operations system_operations();

}  // namespace tovexa::app
