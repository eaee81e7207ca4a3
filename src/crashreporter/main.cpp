/*
 * Hands the command line to reporterMain and returns its result as the exit code.
 */
#include "Reporter.h"

int main(int argc, char** argv) { return crashrep::reporterMain(argc, argv); }
