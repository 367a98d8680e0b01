#include "print/printer_cups.h"

#include <cups/cups.h>

#include <cstring>
#include <string>

#include "print/printer.h"

namespace {

http_t* http = nullptr;
int job_id = 0;
std::string dest_name;

// A text filter (texttopdf, texttops) lays the text out again. These keep
// the program's 80 columns and its own page breaks on Letter and A4 alike,
// on the paper the queue is set to; a raw queue ignores them.
const char* const PAGE_OPTIONS[][2] = {
    {"cpi", "10"},      {"lpi", "6"},          {"page-left", "18"}, {"page-right", "18"},
    {"page-top", "18"}, {"page-bottom", "18"}, {"wrap", "false"},   {"prettyprint", "false"},
};

int job_options(cups_option_t** options) {
    int count = 0;
    for (const auto& option : PAGE_OPTIONS)
        count = cupsAddOption(option[0], option[1], count, options);
    return count;
}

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

bool cups_open_job() {
    cupsSetServer(nullptr);  // read CUPS_SERVER and client.conf afresh
    cupsSetPasswordCB2(no_password, nullptr);
    http = connect_server();
    if (!http) return false;
    cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
    if (!dest) {
        drop_connection();
        return false;
    }
    dest_name = dest->name;
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    bool refuses = accepting && std::strcmp(accepting, "true") != 0;
    cupsFreeDests(1, dest);
    if (refuses) {
        drop_connection();
        return false;
    }
    cups_option_t* options = nullptr;
    int count = job_options(&options);
    job_id = cupsCreateJob(http, dest_name.c_str(), "talveno register", count, options);
    cupsFreeOptions(count, options);
    if (job_id == 0) {
        drop_connection();
        return false;
    }
    if (cupsStartDocument(http, dest_name.c_str(), job_id, "register", CUPS_FORMAT_TEXT, 1) !=
        HTTP_STATUS_CONTINUE) {
        cancel_on_server();
        return false;
    }
    return true;
}

bool cups_send(const char* bytes, size_t size) {
    if (!http || job_id == 0) return false;  // there is no job to pass the text to
    return cupsWriteRequestData(http, bytes, size) == HTTP_STATUS_CONTINUE;
}

bool cups_finish_job() {
    ipp_status_t status = cupsFinishDocument(http, dest_name.c_str());
    drop_connection();
    job_id = 0;
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

void cups_cancel_job() {
    cancel_on_server();
    drop_connection();
}

const PrinterBackend CUPS_PRINTER = {cups_open_job, cups_send, cups_finish_job, cups_cancel_job};

}  // namespace

void printer_use_cups() {
    printer_use(&CUPS_PRINTER);
}
