// The question that converts a version-1 account file.
#pragma once

// Shows the question box; returns 'Y' or 'N' (Escape counts as 'N').
char ask_convert_version1();
