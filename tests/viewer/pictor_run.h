// Runs the pictor host of this build as a shell command and collects what it prints and its
// exit code, for the tests of its commands.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace viewer_test {

struct PictorOutput {
  int status = -1;   // the exit code; -1 when the host did not exit normally or did not start
  std::string text;  // standard output and standard error together
};

// Runs COMMAND through the shell, standard error going with standard output.
inline PictorOutput RunShell(const std::string& command) {
  PictorOutput out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.text.append(buf, n);
  const int status = ::pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Runs "pictor ARGS" (ARGS as the shell reads them).
// The binary path is quoted: the build tree may lie under a path with blanks.
inline PictorOutput RunPictor(const std::string& args) { return RunShell("'" + std::string(GEO_BIN_DIR) + "/pictor' " + args); }

}  // namespace viewer_test
