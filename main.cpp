/*
 * Hands the entry point's arguments to start-up; should that return, the exit status is 0.
 */
#include "startup/startup.h"

int main(int argument_count, char** arguments, char** environment) {
  startup::start_program(argument_count, arguments, environment);
}
