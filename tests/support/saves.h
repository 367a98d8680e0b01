// Saves that end the process with the program's message and status 16 on
// failure, for tests and benchmarks that want a save done or the run over.
#pragma once

void save_account_file(const char* name, const char* old_name, const char* bad_name);
void save_and_update_series(const char* name, const char* old_name, const char* bad_name);
