/*
 * Provides two tables of printer functions that work on file-wide state. The memory printer
 * gathers an open job's bytes in memory_job and turns them into a Piece when the job is finished;
 * a later cancel or refusal only clears the newest job's live flag, and printer_memory then skips
 * its text. The observer holds a pointer to the backend it wraps, reports each call and passes it
 * on. printer_use_memory installs the memory printer itself, so observers are to be set after it.
 */
#include "support/memory_printer.h"

#include <deque>

#include "print/printer.h"

namespace {

// What reached the memory printer, in order: loose text (job -1) and the
// bytes of finished jobs, which a cancel or a refusal takes back.
struct Piece {
    std::string bytes;
    // Otherwise an index into jobs, which stays valid because a cancelled job is flagged there and
    // not erased.
    int job;
};
struct MemoryJob {
    bool live;     // not cancelled or refused
    bool printed;  // a watch reported it done
};
std::vector<Piece> pieces;
std::vector<MemoryJob> jobs;
std::string memory_job;  // the open job's bytes
bool memory_job_open = false;
int memory_failures = 0;
// The front is the next watch's answer; a watch with no live job to report on takes nothing from
// it.
std::deque<int> outcomes;

bool memory_open_job() {
    // After printer_memory_fail_opens(2) two openings return false and the third succeeds.
    if (memory_failures > 0) {
        --memory_failures;
        return false;
    }
    memory_job.clear();
    memory_job_open = true;
    return true;
}

bool memory_send(const char* bytes, size_t size) {
    if (memory_job_open) {
        memory_job.append(bytes, size);
    } else {
        pieces.push_back({std::string(bytes, size), -1});
    }
    return true;
}

bool memory_finish_job() {
    jobs.push_back({true, false});
    // The job was added just above, so its index is the new size less one: 0 for the first job.
    pieces.push_back({memory_job, static_cast<int>(jobs.size()) - 1});
    memory_job.clear();
    memory_job_open = false;
    return true;
}

void memory_cancel_job() {
    if (memory_job_open) {
        memory_job.clear();
        memory_job_open = false;
    } else if (!jobs.empty() && !jobs.back().printed) {
        // With no job open, a cancel reaches back to the newest finished one, unless a watch has
        // already reported it done: printed text cannot be taken back.
        jobs.back().live = false;
    }
}

int memory_watch_job() {
    if (jobs.empty() || !jobs.back().live) return PRINT_REFUSED;
    int outcome = PRINT_DONE;
    if (!outcomes.empty()) {
        outcome = outcomes.front();
        outcomes.pop_front();
    }
    // An outcome other than these two leaves the job live and unprinted, so a later watch or
    // cancel can still settle it.
    if (outcome == PRINT_DONE) jobs.back().printed = true;
    if (outcome == PRINT_REFUSED) jobs.back().live = false;
    return outcome;
}

const PrinterBackend MEMORY_PRINTER = {memory_open_job,   memory_send,      memory_finish_job,
                                       memory_cancel_job, memory_watch_job, nullptr};

const PrinterBackend* observed = nullptr;
void (*open_observer)(int) = nullptr;
void (*watch_observer)(int) = nullptr;
void (*call_observer)(const char*) = nullptr;
int open_attempts = 0;
int watches = 0;

void note_call(const char* call) {
    if (call_observer) call_observer(call);
}

bool observed_open_job() {
    note_call("open");
    // Counted before the call is passed on, so failed openings have numbers too.
    ++open_attempts;
    if (open_observer) open_observer(open_attempts);
    return observed->open_job();
}
bool observed_send(const char* bytes, size_t size) {
    note_call("send");
    return observed->send(bytes, size);
}
bool observed_finish_job() {
    note_call("finish");
    return observed->finish_job();
}
void observed_cancel_job() {
    note_call("cancel");
    observed->cancel_job();
}
void observed_start_waiting() {
    note_call("start waiting");
    // This entry may be null, as it is in MEMORY_PRINTER; the call is reported either way.
    if (observed->start_waiting != nullptr) observed->start_waiting();
}
int observed_watch_job() {
    note_call("watch");
    ++watches;
    if (watch_observer) watch_observer(watches);
    return observed->watch_job();
}

const PrinterBackend OBSERVER = {observed_open_job,   observed_send,      observed_finish_job,
                                 observed_cancel_job, observed_watch_job, observed_start_waiting};

// Puts the observer between the stream and the backend in use, once.
void observe() {
    // Wrapping the observer in itself would make each call recurse without end.
    if (printer_backend() == &OBSERVER) return;
    observed = printer_backend();
    // Observers set for an earlier backend are dropped here, so the printer_on_ functions store
    // theirs after calling observe.
    open_observer = nullptr;
    watch_observer = nullptr;
    call_observer = nullptr;
    if (observed != nullptr) printer_use(&OBSERVER);
}

}  // namespace

void printer_use_memory() {
    printer_use(&MEMORY_PRINTER);
    pieces.clear();
    jobs.clear();
    memory_job.clear();
    memory_job_open = false;
    memory_failures = 0;
    outcomes.clear();
}

std::string printer_memory() {
    std::string out;
    for (const Piece& p : pieces)
        if (p.job < 0 || jobs[static_cast<size_t>(p.job)].live) out += p.bytes;
    return out;
}

void printer_memory_fail_opens(int count) {
    memory_failures = count;
}

void printer_memory_watch_outcomes(const std::vector<int>& list) {
    outcomes.assign(list.begin(), list.end());
}

int printer_memory_jobs() {
    return static_cast<int>(jobs.size());
}

void printer_on_open(void (*observer)(int attempt)) {
    observe();
    open_observer = observer;
    open_attempts = 0;
}

void printer_on_watch(void (*observer)(int watch)) {
    observe();
    watch_observer = observer;
    watches = 0;
}

void printer_on_call(void (*observer)(const char* call)) {
    observe();
    call_observer = observer;
}
