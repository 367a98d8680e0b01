#include "print/printer.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

const PrinterBackend* backend = nullptr;
std::string pending;  // written, not yet flushed
bool error_state = false;
bool job_open = false;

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
    pending.clear();
}

bool printer_error() {
    return error_state;
}

void printer_open_job() {
    printer_cancel_job();
    error_state = false;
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
