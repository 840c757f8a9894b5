#pragma once

#include "app/controller/operations.h"
#include "app/window_journal.h"
#include "serial/port_device.h"

namespace tovexa::app {

// The real board, firmware and system operations behind the window, all
// reaching ports through `connector`, and kept in the journal `open_journal`
// opens (the user's, or a test's).
Operations application_operations(serial::Connector connector,
                                  JournalOpener open_journal = open_app_journal);

}  // namespace tovexa::app
