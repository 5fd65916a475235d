#pragma once
#include <string>

// printf-style formatting into a std::string, for message texts such as
// "ERROR: %s is not a valid DAT file".
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
