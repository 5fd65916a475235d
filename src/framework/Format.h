#pragma once
#include <string>
#include <vector>

// The format checks of printf-style functions. mingw's own "printf" means the Microsoft runtime's,
// which knows no %zu; the programs use the C99 formatting of the GNU one there.
#if defined(__MINGW32__)
#define CORVANE_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#define CORVANE_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif

// printf-style formatting into a std::string, for message texts such as
// "ERROR: %s is not a valid DAT file".
std::string FormatString(const char* format, ...) CORVANE_PRINTF_FORMAT(1, 2);

// The items as a sentence lists them: "a", "a and b", "a, b and c".
std::string Joined(const std::vector<std::string>& items);
