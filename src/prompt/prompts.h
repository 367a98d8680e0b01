// One-line questions and notices on the prompt line, row 25.
#pragma once

// A question or notice of the prompt line, as data. The one procedure
// ask_prompt writes the text at row 25, column 1, reads keys until one it
// accepts, wipes the line with blank_width spaces and puts the cursor back.
struct PromptLine {
    const char* text;            // leading and trailing spaces included
    const char* keys;            // keys that answer it, compared after folding; nullptr: any key
    bool fold;                   // upper-case letters count as lower case
    int blank_width;             // spaces that wipe it afterwards
    void (*on_answer)(int key);  // called with the answer before the wipe, or nullptr
};

// Asks the question and returns the answering key (folded when the line
// folds). An extended key (0 and its scan code) is read whole: it answers
// only a line that takes any key, and then the result is 0.
int ask_prompt(const PromptLine& line);

// The questions and notices of the register. Each returns its answering
// key in lower case: 'y' or 'n', 'g' or Escape for the printer, any key
// for a notice.
int ask_are_you_sure();
// Whether to save; for a closed file, whether to update it and the files after it.
int ask_save_file();
// A check number of 0 was typed: the entry starts over after a key.
void tell_minimum_check_number();
// The file has no slot left for an inserted row.
void tell_no_room();
// Taking the mark off a row verified in an earlier save.
int ask_unmark_verified();
// Before a print job: 'g' to go, Escape to cancel.
int ask_printer_ready();
// At the end of the listing; 'f' ends the job with a form feed.
int ask_form_feed();
// The printer cannot take the job: 'g' to try again, Escape to cancel.
int ask_printer_retry();
// A notice while the program waits on the print spooler (a few seconds at
// most); shown on the terminal at once, and wiped afterwards.
void show_printer_wait();
void wipe_printer_wait();
