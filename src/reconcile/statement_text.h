// The one way a text from a statement (its fields, its column names, its
// path) reaches the terminal, in reports and error messages alike.
#pragma once
#include <string>

// Valid UTF-8 without control characters (C1 included, which some
// terminals obey); any other byte becomes '?'.
std::string printable_text(const std::string& text);
