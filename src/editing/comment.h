// Editing the comment of the highlighted row.
#pragma once

void edit_comment(char* comment);
