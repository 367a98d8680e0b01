/*
 * Loads the file again after each conversion, so the Register is filled by a load that no longer
 * reports version 1.
 */
#include "app/open_account_file.h"

#include <string>

#include "app/convert_question.h"
#include "console/console.h"
#include "files/account_file.h"
#include "files/convert_v1.h"

void open_account_file(const char* name) {
    std::string entries;
    while (load_account_file(name, &entries) == LOAD_VERSION1) {
        if (ask_convert_version1() == 'N') end_process(EXIT_VERSION1_DECLINED);
        convert_version1_file(entries, name);
    }
}
