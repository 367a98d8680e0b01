// System calls made to fail in a child, as a disk or a mount may fail them.
#pragma once
#include <sys/types.h>
#include <sys/user.h>

#include <functional>

// What a traced child's system call is to do, decided at its entry from the
// child's pid and registers: an errno it fails with without being run, or 0
// to run as usual.
using CallFailure = std::function<int(pid_t, const user_regs_struct&)>;

// Runs op in a traced child under fail_call; the child's exit status (op's
// value, or its own through exit), 1000 + the signal that ended it, or -1
// when it could not be waited for.
int run_with_failing_calls(const std::function<int()>& op, const CallFailure& fail_call);

// Calls that put bytes or names on the disk, each of which a full disk may
// refuse (syncfs included: a change of several files is flushed by it).
bool writes_to_disk(const user_regs_struct& regs);
