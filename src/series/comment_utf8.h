// A stored comment as text for other programs.
#pragma once
#include <string>

// A comment as UTF-8 text: each byte as the glyph the screen shows for it,
// trailing blanks dropped.
std::string comment_utf8(const char* comment);
