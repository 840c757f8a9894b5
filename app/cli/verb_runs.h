#pragma once
// Each verb, run once its options are parsed and its help was not asked
// for; each gives the exit status after printing what happened.

#include "app/cli/headless_options.h"
#include "serial/port_device.h"

namespace tovexa::app {

// `connector` opens the ports untraced: a verb that reaches boards wraps it
// in the trace its options name.
int run_info(const HeadlessOptions& options, const serial::Connector& connector);
int run_write(const HeadlessOptions& options, const serial::Connector& connector);
int run_convert(const HeadlessOptions& options, const serial::Connector& connector);
int run_format(const HeadlessOptions& options, const serial::Connector& connector);
int run_flash(const HeadlessOptions& options, const serial::Connector& connector);
int run_doctor(const HeadlessOptions& options, const serial::Connector& connector);
int run_history(const HeadlessOptions& options, const serial::Connector& connector);
int run_remove(const HeadlessOptions& options, const serial::Connector& connector);
int run_restore(const HeadlessOptions& options, const serial::Connector& connector);
int run_export(const HeadlessOptions& options, const serial::Connector& connector);

}  // namespace tovexa::app
