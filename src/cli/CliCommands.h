#pragma once
#include <string>
#include <vector>

// Exit status of corvane-cli.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The usage text that --help prints and a usage error shows.
const char* CliUsage();

// Runs corvane-cli with its arguments (without the program name) and gives the exit status.
// Installs its own message sink and new-type choice for the time of the call.
int RunCli(const std::vector<std::string>& args);
