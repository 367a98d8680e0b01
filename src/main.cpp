/*
 * Hands the arguments to command_line_main and returns its result as the exit status.
 */
#include "cli/command_line.h"

int main(int argc, char** argv) {
    return command_line_main(argc, argv);
}
