#include "print/printer_cups.h"

#include <cups/cups.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "print/printer.h"

namespace {

// Every wait on the server ends by a deadline, so that a server that accepts
// and never answers, or a printer that does not take the job, is reported
// within ten seconds of the key that started the wait.
constexpr int CONNECT_MS = 2000;       // to reach the server
constexpr int OPEN_MS = 4000;          // to find the printer and start a job
constexpr int SEND_MS = 3000;          // to pass on one piece of text, or end the document
constexpr int CANCEL_MS = 2000;        // to cancel a job
constexpr int WATCH_MS = 5000;         // for the printer to take a finished job
constexpr int ANSWER_MS = 7500;        // from the key to the question, all but a cancel together
constexpr long POLL_MS = 200;          // between two looks at the job
constexpr double STALL_SECONDS = 0.2;  // how often a stalled wait checks the deadline

// How CUPS' backends begin the message they leave while they cannot reach
// the device (it refuses connections, is switched off, busy, unplugged or
// not found); the job's language is set to English so that they read so.
const char* const UNREACHABLE[] = {
    "The printer may not exist or is unavailable at this time.",
    "The printer is unreachable at this time.",
    "The printer is not responding.",
    "The printer is in use.",
    "The printer is not connected.",
    "Waiting for printer to become available.",
    "Unable to locate printer",
};
// Printer state reasons that mean the printer has not got the job.
const char* const NOT_REACHED[] = {"connecting-to-device", "offline-report", "timed-out", "paused",
                                   "shutdown"};

// A text filter (texttopdf, texttops) lays the text out again. These keep
// the program's 80 columns and its own page breaks on Letter and A4 alike,
// on the paper the queue is set to; a raw queue ignores them.
const char* const PAGE_OPTIONS[][2] = {
    {"cpi", "10"},      {"lpi", "6"},          {"page-left", "18"}, {"page-right", "18"},
    {"page-top", "18"}, {"page-bottom", "18"}, {"wrap", "false"},   {"prettyprint", "false"},
};

http_t* http = nullptr;  // the connection of the open job
int job_id = 0;          // the job created last and not known to be done; 0: none
bool document_sent = false;
std::string dest_name;
long deadline = 0;   // of the operation under way, in now_ms() time
long answer_by = 0;  // of every operation but a cancel since the key; 0: none

long now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void sleep_ms(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&t, nullptr);
}

// Nobody is at a terminal prompt to answer a password question.
const char* no_password(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// The operation under way may take ms from now, and no longer than the
// waits since the key may take together.
void allow(int ms) {
    deadline = now_ms() + ms;
    if (answer_by != 0) deadline = std::min(deadline, answer_by);
}

long time_left() {
    return deadline - now_ms();
}

// Called whenever an answer or a write has stalled for STALL_SECONDS: go on
// waiting until the deadline, then give up.
int before_deadline(http_t*, void*) {
    return time_left() > 0;
}

// A connection whose every wait ends by the deadline.
http_t* connect_server() {
    long left = time_left();
    if (left <= 0) return nullptr;
    http_t* h =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                     static_cast<int>(std::min(left, static_cast<long>(CONNECT_MS))), nullptr);
    if (h) httpSetTimeout(h, STALL_SECONDS, before_deadline, nullptr);
    return h;
}

void drop_connection() {
    if (http) httpClose(http);
    http = nullptr;
}

// Cancels the job on the server over a fresh connection (the old one may be
// in the middle of sending the document). False when the server could not
// be asked.
bool cancel_on_server() {
    drop_connection();
    if (job_id == 0) return true;
    // A cancel has its own time: cut short, the job could print later.
    deadline = now_ms() + CANCEL_MS;
    http_t* h = connect_server();
    if (!h) return false;
    ipp_status_t status = cupsCancelJob2(h, dest_name.c_str(), job_id, 0);
    httpClose(h);
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL)
        return false;
    job_id = 0;
    return true;
}

// Create-Job with the page options, in English so that the state messages
// of the job can be read whatever the user's language. The job's number, or 0.
int create_job() {
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ipp_attribute_t* language =
        ippFindAttribute(request, "attributes-natural-language", IPP_TAG_LANGUAGE);
    if (language) ippSetString(request, &language, 0, "en");
    char resource[1024];
    char uri[1100];
    std::snprintf(resource, sizeof resource, "/printers/%s", dest_name.c_str());
    httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, resource);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "talveno register");
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& option : PAGE_OPTIONS)
        count = cupsAddOption(option[0], option[1], count, &options);
    cupsEncodeOptions2(request, count, options, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
    cupsFreeOptions(count, options);
    ipp_t* response = cupsDoRequest(http, request, resource);
    int id = 0;
    if (response && cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE)
        id = ippGetInteger(ippFindAttribute(response, "job-id", IPP_TAG_INTEGER), 0);
    ippDelete(response);
    return id;
}

bool cups_open_job() {
    cupsSetServer(nullptr);  // read CUPS_SERVER and client.conf afresh
    cupsSetPasswordCB2(no_password, nullptr);
    job_id = 0;
    document_sent = false;
    allow(OPEN_MS);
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
    job_id = create_job();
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
    allow(SEND_MS);
    return cupsWriteRequestData(http, bytes, size) == HTTP_STATUS_CONTINUE;
}

bool cups_finish_job() {
    allow(SEND_MS);
    ipp_status_t status = cupsFinishDocument(http, dest_name.c_str());
    drop_connection();
    document_sent = status <= IPP_STATUS_OK_EVENTS_COMPLETE;
    return document_sent;
}

void cups_cancel_job() {
    cancel_on_server();
}

// The job and its printer as the server reports them.
struct JobLook {
    bool answered = false;
    bool found = false;
    int state = 0;                // an ipp_jstate_t
    bool incoming = false;        // the document has not arrived whole
    bool printer_reached = true;  // no sign that the device cannot be reached
    bool retry_later = false;     // the device failed it: the spooler tries again much later
    bool stopped_by_it = false;   // the device failed it and the queue stopped for that
};

ipp_t* ask(http_t* h, ipp_op_t op, const char* uri_name, const char* uri, const char* const* wanted,
           int wanted_count) {
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uri_name, nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", wanted_count,
                  nullptr, wanted);
    return cupsDoRequest(h, request, "/");
}

bool has_keyword(ipp_attribute_t* attr, const char* word) {
    for (int i = 0; i < ippGetCount(attr); ++i) {
        const char* value = ippGetString(attr, i, nullptr);
        if (value && std::strcmp(value, word) == 0) return true;
    }
    return false;
}

void printer_uri_of_queue(char* uri, size_t size) {
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, static_cast<int>(size), "ipp", nullptr, "localhost",
                     0, "/printers/%s", dest_name.c_str());
}

// Under the stop-printer policy a device failure stops the queue with the
// device's message, the job's own; a queue stopped by hand says otherwise
// ("Paused", or the reason given) and is left as it is.
bool queue_stopped_saying(http_t* h, const std::string& job_message) {
    char printer_uri[1024];
    printer_uri_of_queue(printer_uri, sizeof printer_uri);
    const char* const wanted[] = {"printer-state", "printer-state-message"};
    ipp_t* printer = ask(h, IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", printer_uri, wanted, 2);
    bool stopped = false;
    if (printer && cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        ipp_attribute_t* message = ippFindAttribute(printer, "printer-state-message", IPP_TAG_ZERO);
        const char* text = message ? ippGetString(message, 0, nullptr) : nullptr;
        stopped = ippGetInteger(ippFindAttribute(printer, "printer-state", IPP_TAG_ENUM), 0) ==
                      IPP_PSTATE_STOPPED &&
                  text && job_message == text;
    }
    ippDelete(printer);
    return stopped;
}

JobLook look_at_job(http_t* h) {
    JobLook look;
    char uri[64];
    std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", job_id);
    const char* const job_wanted[] = {"job-state", "job-state-reasons",
                                      "job-printer-state-message"};
    ipp_t* job = ask(h, IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", uri, job_wanted, 3);
    // What the device said while it had the job; empty for a job never sent.
    std::string job_message;
    ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        look.answered = true;
    } else if (job && status <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        look.answered = look.found = true;
        look.state = ippGetInteger(ippFindAttribute(job, "job-state", IPP_TAG_ENUM), 0);
        ipp_attribute_t* reasons = ippFindAttribute(job, "job-state-reasons", IPP_TAG_KEYWORD);
        look.incoming = has_keyword(reasons, "job-incoming");
        // After a device failure under the retry-job policy the job is held
        // (five minutes on Debian) before the spooler sends it again.
        look.retry_later =
            look.state == IPP_JSTATE_HELD && has_keyword(reasons, "resources-are-not-ready");
        ipp_attribute_t* said = ippFindAttribute(job, "job-printer-state-message", IPP_TAG_ZERO);
        const char* text = said ? ippGetString(said, 0, nullptr) : nullptr;
        if (text) job_message = text;
    }
    ippDelete(job);
    if (look.found && look.state == IPP_JSTATE_PENDING && !job_message.empty())
        look.stopped_by_it = queue_stopped_saying(h, job_message);
    if (!look.found || look.state != IPP_JSTATE_PROCESSING) return look;

    char printer_uri[1024];
    printer_uri_of_queue(printer_uri, sizeof printer_uri);
    const char* const printer_wanted[] = {"printer-state-message", "printer-state-reasons"};
    ipp_t* printer =
        ask(h, IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", printer_uri, printer_wanted, 2);
    if (!printer || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        look.answered = false;  // nothing known of the device
    } else {
        ipp_attribute_t* message = ippFindAttribute(printer, "printer-state-message", IPP_TAG_ZERO);
        const char* text = message ? ippGetString(message, 0, nullptr) : nullptr;
        for (const char* start : UNREACHABLE)
            if (text && std::strncmp(text, start, std::strlen(start)) == 0)
                look.printer_reached = false;
        ipp_attribute_t* reasons =
            ippFindAttribute(printer, "printer-state-reasons", IPP_TAG_KEYWORD);
        for (const char* reason : NOT_REACHED)
            if (has_keyword(reasons, reason)) look.printer_reached = false;
    }
    ippDelete(printer);
    return look;
}

// The spooler has no live job: never taken, aborted or cancelled.
bool job_gone(const JobLook& look) {
    return !look.found || look.state == IPP_JSTATE_CANCELED || look.state == IPP_JSTATE_ABORTED;
}

// A document that did not arrive whole never prints: the job is dropped.
bool document_lost(const JobLook& look) {
    return !document_sent && look.incoming;
}

// Sends the job held after a device failure to the device now rather than
// when the spooler's retry comes; the same job, so one copy prints.
bool release_job(http_t* h) {
    char uri[64];
    std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", job_id);
    ipp_t* request = ippNewRequest(IPP_OP_RELEASE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippDelete(cupsDoRequest(h, request, "/jobs/"));
    return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Starts the queue a device failure of the job stopped, so that the job
// goes to the device now; refused where the user may not (a system's
// policy), and then the job waits for whoever may.
bool resume_queue(http_t* h) {
    char printer_uri[1024];
    printer_uri_of_queue(printer_uri, sizeof printer_uri);
    ipp_t* request = ippNewRequest(IPP_OP_RESUME_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippDelete(cupsDoRequest(h, request, "/admin/"));
    return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Looks at the job every POLL_MS until it is done or gone, for WATCH_MS.
// A job the device failed is released, or the queue its failure stopped
// started again, at the first look (the key was G, or the failure came
// before the first watch); a failure after that ends the watch: the device
// is not back.
int cups_watch_job() {
    if (job_id == 0) return PRINT_REFUSED;
    allow(WATCH_MS);
    JobLook look;
    http_t* h = nullptr;
    bool first_look = true;
    for (;;) {
        if (!h) h = connect_server();
        look = h ? look_at_job(h) : JobLook{};
        if (!look.answered && h) {
            httpClose(h);  // a connection that timed out may hold half an answer
            h = nullptr;
        }
        bool released = false;
        if (look.answered && first_look) {
            first_look = false;
            released =
                (look.retry_later && release_job(h)) || (look.stopped_by_it && resume_queue(h));
        }
        if (look.answered && !released &&
            (look.state == IPP_JSTATE_COMPLETED || job_gone(look) || document_lost(look) ||
             look.retry_later || look.stopped_by_it))
            break;
        long left = time_left();
        if (left <= 0) break;
        sleep_ms(std::min(left, POLL_MS));
    }
    if (h) httpClose(h);
    if (!look.answered) return PRINT_STUCK;
    if (look.found && look.state == IPP_JSTATE_COMPLETED) {
        job_id = 0;
        return PRINT_DONE;
    }
    if (job_gone(look)) {
        job_id = 0;
        return PRINT_REFUSED;
    }
    if (document_lost(look)) return cancel_on_server() ? PRINT_REFUSED : PRINT_STUCK;
    if (look.state == IPP_JSTATE_PROCESSING && look.printer_reached) {
        job_id = 0;  // the printer has it
        return PRINT_DONE;
    }
    return PRINT_STUCK;
}

void cups_start_waiting() {
    answer_by = now_ms() + ANSWER_MS;
}

const PrinterBackend CUPS_PRINTER = {cups_open_job,   cups_send,      cups_finish_job,
                                     cups_cancel_job, cups_watch_job, cups_start_waiting};

}  // namespace

void printer_use_cups() {
    printer_use(&CUPS_PRINTER);
}
