/*
 * Holds the series lock just around read_account_series; the lock is released before the status is
 * returned, whether the read worked or was refused.
 */
#include "series/series_reading.h"

#include "console/exit_status.h"
#include "files/series_lock.h"

int read_series_between_saves(const std::string& dir, AccountSeries& out, std::string& error) {
    int fd = -1;
    if (lock_series(dir.c_str(), false, fd) != SERIES_LOCK_OK) {
        error = dir + ": a save of the account is being made; try again when it has ended";
        return EXIT_REFUSED;
    }
    int status = read_account_series(dir, out, error);
    unlock_series(fd);
    return status;
}
