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

int ask_are_you_sure();
int ask_save_file();
void tell_minimum_check_number();
void tell_no_room();
int ask_unmark_verified();
int ask_printer_ready();
int ask_form_feed();
int ask_printer_retry();
// A notice while the program waits on the print spooler (a few seconds at
// most); shown on the terminal at once, and wiped afterwards.
void show_printer_wait();
void wipe_printer_wait();
