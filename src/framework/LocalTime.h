#pragma once
#include <ctime>

// The local time of a moment, as the thread-safe form of the platform gives it. False when the
// moment has none (out of the range the system handles).
inline bool ToLocalTime(std::time_t moment, std::tm& local)
{
#ifdef _WIN32
    return localtime_s(&local, &moment) == 0;
#else
    return localtime_r(&moment, &local) != nullptr;
#endif
}
