// How a save that did not simply work is told, and remembered for the quit.
#pragma once

// True while the last save of the run failed and no save since has worked.
extern bool last_save_failed;

// Records how a save ended (a SAVE_ result) and, unless it worked, tells so
// on the prompt line with the file and the reason, waiting for a key. A
// change left partly in place (SAVE_UNFINISHED) ends the run with status 16:
// the next start completes it.
void report_save_result(int result);

// The status a quit without saving ends with: 16 while the last save failed,
// or the status of the series' refusal (66, 21, 31, 32) when it refused it.
int quit_status();
