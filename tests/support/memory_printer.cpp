#include "support/memory_printer.h"

#include "print/printer.h"

namespace {

std::string memory_out;  // what the "printer" received
std::string memory_job;  // the open job's bytes
bool memory_job_open = false;
int memory_failures = 0;

bool memory_open_job() {
    if (memory_failures > 0) {
        --memory_failures;
        return false;
    }
    memory_job.clear();
    memory_job_open = true;
    return true;
}

bool memory_send(const char* bytes, size_t size) {
    (memory_job_open ? memory_job : memory_out).append(bytes, size);
    return true;
}

bool memory_finish_job() {
    memory_out += memory_job;
    memory_job.clear();
    memory_job_open = false;
    return true;
}

void memory_cancel_job() {
    memory_job.clear();
    memory_job_open = false;
}

const PrinterBackend MEMORY_PRINTER = {memory_open_job, memory_send, memory_finish_job,
                                       memory_cancel_job};

const PrinterBackend* observed = nullptr;
void (*open_observer)(int) = nullptr;
int open_attempts = 0;

bool observed_open_job() {
    ++open_attempts;
    if (open_observer) open_observer(open_attempts);
    return observed->open_job();
}
bool observed_send(const char* bytes, size_t size) {
    return observed->send(bytes, size);
}
bool observed_finish_job() {
    return observed->finish_job();
}
void observed_cancel_job() {
    observed->cancel_job();
}

const PrinterBackend OBSERVER = {observed_open_job, observed_send, observed_finish_job,
                                 observed_cancel_job};

}  // namespace

void printer_use_memory() {
    printer_use(&MEMORY_PRINTER);
    memory_out.clear();
    memory_job.clear();
    memory_job_open = false;
    memory_failures = 0;
}

std::string printer_memory() {
    return memory_out;
}

void printer_memory_fail_opens(int count) {
    memory_failures = count;
}

void printer_on_open(void (*observer)(int attempt)) {
    open_observer = observer;
    open_attempts = 0;
    if (printer_backend() == &OBSERVER) return;
    observed = printer_backend();
    if (observed != nullptr) printer_use(&OBSERVER);
}
