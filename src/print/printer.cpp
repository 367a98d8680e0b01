#include "print/printer.h"

#include <cups/cups.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool use_memory = false;
std::string memory_out;  // memory mode: what the "printer" received
std::string memory_job;  // memory mode: the open job's bytes
int memory_failures = 0;

std::string pending;  // written, not yet flushed
bool error_state = false;
bool job_open = false;
int open_attempts = 0;
void (*open_observer)(int) = nullptr;

http_t* http = nullptr;
int job_id = 0;
std::string dest_name;

// Nobody is at a terminal prompt to answer a password question.
const char* no_password(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

http_t* connect_server() {
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000,
                        nullptr);
}

void drop_connection() {
    if (http) httpClose(http);
    http = nullptr;
}

// Cancels a job created on the server, over a fresh connection (the old one
// may be in the middle of sending the document).
void cancel_on_server() {
    if (job_id == 0) return;
    drop_connection();
    if (http_t* h = connect_server()) {
        cupsCancelJob2(h, dest_name.c_str(), job_id, 0);
        httpClose(h);
    }
    job_id = 0;
}

void open_cups_job() {
    cupsSetPasswordCB2(no_password, nullptr);
    http = connect_server();
    if (!http) {
        error_state = true;
        return;
    }
    cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
    if (!dest) {
        error_state = true;
        drop_connection();
        return;
    }
    dest_name = dest->name;
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    bool refuses = accepting && std::strcmp(accepting, "true") != 0;
    cupsFreeDests(1, dest);
    if (refuses) {
        error_state = true;
        drop_connection();
        return;
    }
    job_id = cupsCreateJob(http, dest_name.c_str(), "talveno register", 0, nullptr);
    if (job_id == 0) {
        error_state = true;
        drop_connection();
        return;
    }
    if (cupsStartDocument(http, dest_name.c_str(), job_id, "register", CUPS_FORMAT_TEXT, 1) !=
        HTTP_STATUS_CONTINUE) {
        error_state = true;
        cancel_on_server();
        return;
    }
    job_open = true;
}

}  // namespace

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
    if (use_memory) {
        if (job_open) {
            memory_job += pending;
        } else if (!error_state) {
            memory_out += pending;
        }
    } else if (!job_open) {
        error_state = true;  // there is no job to pass the text to
    } else if (!error_state) {
        if (cupsWriteRequestData(http, pending.data(), pending.size()) != HTTP_STATUS_CONTINUE)
            error_state = true;
    }
    pending.clear();
}

bool printer_error() {
    return error_state;
}

void printer_use_memory() {
    printer_cancel_job();
    use_memory = true;
    memory_out.clear();
    memory_job.clear();
    memory_failures = 0;
    pending.clear();
    error_state = false;
    open_attempts = 0;
    open_observer = nullptr;
}

std::string printer_memory() {
    return memory_out;
}

void printer_use_cups() {
    printer_cancel_job();
    use_memory = false;
    cupsSetServer(nullptr);  // read CUPS_SERVER and client.conf afresh
    pending.clear();
    error_state = false;
}

void printer_memory_fail_opens(int count) {
    memory_failures = count;
}

void printer_open_job() {
    printer_cancel_job();
    error_state = false;
    pending.clear();
    ++open_attempts;
    if (open_observer) open_observer(open_attempts);
    if (use_memory) {
        if (memory_failures > 0) {
            --memory_failures;
            error_state = true;
            return;
        }
        memory_job.clear();
        job_open = true;
        return;
    }
    open_cups_job();
}

void printer_close_job() {
    if (!job_open) {
        pending.clear();
        return;
    }
    printer_flush();
    job_open = false;
    if (use_memory) {
        memory_out += memory_job;
        memory_job.clear();
        return;
    }
    ipp_status_t status = cupsFinishDocument(http, dest_name.c_str());
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) error_state = true;
    drop_connection();
    job_id = 0;
}

void printer_cancel_job() {
    pending.clear();
    if (use_memory) {
        memory_job.clear();
    } else {
        cancel_on_server();
        drop_connection();
    }
    job_open = false;
}

void printer_on_open(void (*observer)(int attempt)) {
    open_observer = observer;
}
