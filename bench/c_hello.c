/* The baseline of the start-up benchmark: the smallest C program that writes one line, linked
 * like the converter, so that the time of a run is what the system and the C library cost. */

#include <stdio.h>

int main(void) {
  puts("hello");
  return 0;
}
