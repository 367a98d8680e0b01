// A printer on a TCP port of the loopback: takes each connection, reads it
// to the end, and keeps the bytes of every connection as one job.
#pragma once
#include <string>

// Starts listening on a free port; returns the port, or 0.
int listener_start();
// Waits up to timeout_ms for the next job; false when none came.
bool listener_next_job(std::string& bytes, int timeout_ms);
void listener_stop();
