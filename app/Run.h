#pragma once
// The whole program: the display, Qt, this machine's backends, the single-instance check,
// the forms and the message loop.

// Start-up, message loop, shutdown. Returns the exit code.
int RunQuorvane(int argc, char** argv);
