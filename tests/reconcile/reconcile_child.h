// The reconcile command run in a child process, as one run of the binary:
// the account's lock it takes ends with that process.
#pragma once
#include <sys/resource.h>

#include <string>
#include <vector>

#include "command_capture.h"

// args[0] is "reconcile". file_limit, when not 0, is the largest file the
// child may write.
CommandRun reconcile_in_child(const std::vector<std::string>& args, rlim_t file_limit = 0);
