/*
 * Hands the process arguments to the command line runner and returns its exit status.
 */
#include "app/command_line.h"

int main(int argc, char** argv) {
    return tovexa::app::run_command_line(argc, argv);
}
