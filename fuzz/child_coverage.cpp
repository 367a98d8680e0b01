// The coverage counters of this program, for a target that runs its inputs in
// a forked child and hands the child's counters back. Compiled without coverage
// itself: an instrumented file that names these section bounds gets its own
// copies of them, and its counters are then never registered.
#include <cstddef>
#include <cstdint>

extern "C" {
extern uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern uint8_t __stop___sancov_cntrs[] __attribute__((weak));
}

uint8_t* coverage_counters() {
    return __start___sancov_cntrs;
}

size_t coverage_counter_count() {
    if (!__start___sancov_cntrs || +__stop___sancov_cntrs <= +__start___sancov_cntrs) return 0;
    return static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
}
