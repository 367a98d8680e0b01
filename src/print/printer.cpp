#include "print/printer.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

const PrinterBackend* backend = nullptr;
std::string pending;  // written, not yet flushed
bool error_state = false;
bool job_open = false;
std::string job_bytes;  // everything the open or last job was given, for a resend

}  // namespace

void printer_use(const PrinterBackend* chosen) {
    printer_cancel_job();
    backend = chosen;
    pending.clear();
    error_state = false;
}

const PrinterBackend* printer_backend() {
    return backend;
}

void printer_write(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        pending.append(small, static_cast<size_t>(n));
    } else {
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        pending.append(big.data(), static_cast<size_t>(n));
    }
    va_end(again);
}

void printer_flush() {
    if (pending.empty()) return;
    if (!error_state && (backend == nullptr || !backend->send(pending.data(), pending.size())))
        error_state = true;
    // Kept whole even when passing it on failed, so that a resend is complete.
    if (job_open) job_bytes += pending;
    pending.clear();
}

bool printer_error() {
    return error_state;
}

void printer_open_job() {
    // An open job is abandoned; a finished one is the spooler's and prints.
    if (job_open) printer_cancel_job();
    pending.clear();
    error_state = false;
    job_bytes.clear();
    if (backend == nullptr || !backend->open_job()) {
        error_state = true;
        return;
    }
    job_open = true;
}

void printer_close_job() {
    if (!job_open) {
        pending.clear();
        return;
    }
    printer_flush();
    job_open = false;
    // A job that lost text on the way is abandoned rather than printed short.
    if (error_state) {
        backend->cancel_job();
    } else if (!backend->finish_job()) {
        error_state = true;
    }
}

void printer_cancel_job() {
    pending.clear();
    if (backend != nullptr) backend->cancel_job();
    job_open = false;
}

int printer_watch_job() {
    if (backend == nullptr) return PRINT_REFUSED;
    return backend->watch_job();
}

void printer_start_waiting() {
    if (backend != nullptr && backend->start_waiting != nullptr) backend->start_waiting();
}

void printer_resend_job() {
    pending.clear();
    error_state = false;
    if (backend == nullptr || !backend->open_job()) {
        error_state = true;
        return;
    }
    if (!backend->send(job_bytes.data(), job_bytes.size())) {
        error_state = true;
        backend->cancel_job();
        return;
    }
    if (!backend->finish_job()) error_state = true;
}
