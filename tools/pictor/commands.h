// Subcommands of the pictor host. Each takes the arguments after its own name
// (argv[0] is the subcommand) and returns the process exit code: 0 success, 1 the command
// failed (a load error, an unwritable output), 2 a usage error.
#pragma once

#include <cstdio>
#include <string>

int InfoCommand(int argc, char** argv);
int RenderCommand(int argc, char** argv);
int StepsCommand(int argc, char** argv);
int ExportCommand(int argc, char** argv);
int PlotCommand(int argc, char** argv);
int PrintersCommand(int argc, char** argv);
int AboutCommand(int argc, char** argv);

// A bad command line of subcommand `command`: "pictor COMMAND: MESSAGE (try pictor COMMAND
// --help)" on standard error; returns the exit code 2.
inline int UsageError(const char* command, const std::string& message) {
  std::fprintf(stderr, "pictor %s: %s (try pictor %s --help)\n", command, message.c_str(), command);
  return 2;
}

// A failure about one file: "pictor: FILE: MESSAGE" (the message may run on over several
// lines, as the control's error chain does).
inline void ReportFileError(const std::string& file, const std::string& message) {
  std::fprintf(stderr, "pictor: %s: %s\n", file.c_str(), message.c_str());
}
