// Subcommands of the pictor host. Each takes the arguments after its own name
// (argv[0] is the subcommand) and returns the process exit code: 0 success, 1 the command
// failed (a load error, an unwritable output), 2 a usage error.
#pragma once

int InfoCommand(int argc, char** argv);
int RenderCommand(int argc, char** argv);
int StepsCommand(int argc, char** argv);
