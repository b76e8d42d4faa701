/*
 * Process entry point; the exit status is whatever RunQuorvane returns.
 */
#include "Run.h"

int main(int argc, char** argv) { return RunQuorvane(argc, argv); }
