/* The reading end of the pipe in the throughput benchmark: reads standard input to its end and
 * prints the byte count and a hash of the bytes, so that every timed run on a pipe can be
 * checked against the floor's without storing the output. With --pipe-size BYTES it first asks
 * the kernel for a pipe buffer of that size (F_SETPIPE_SZ) and fails when it is refused.
 *
 * Usage: pipe_sink [--pipe-size BYTES] < PIPE
 * Output: "BYTES HASH" on standard output; exit status 1 when a read fails. */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* As large as GNU cat's buffer: one read takes everything the pipe holds. */
#define READ_SIZE (128 * 1024)

static const uint64_t HASH_START = 14695981039346656037u; /* FNV-1a offset basis */
static const uint64_t HASH_FACTOR = 1099511628211u;       /* FNV-1a prime */

static unsigned char buffer[READ_SIZE];

/* FNV-1a over 8-byte words in input order; a hash of whole words does not depend on how the
 * bytes were cut into reads. Returns the bytes hashed, a multiple of 8. */
static size_t hash_words(uint64_t* hash, const unsigned char* bytes, size_t count) {
  size_t done = 0;
  for (; done + sizeof(uint64_t) <= count; done += sizeof(uint64_t)) {
    uint64_t word = 0;
    memcpy(&word, bytes + done, sizeof word);
    *hash = (*hash ^ word) * HASH_FACTOR;
  }
  return done;
}

int main(int argument_count, char** arguments) {
  if (argument_count == 3 && strcmp(arguments[1], "--pipe-size") == 0) {
    const int size = atoi(arguments[2]);
    if (fcntl(0, F_SETPIPE_SZ, size) < size) {
      perror("pipe_sink: F_SETPIPE_SZ");
      return 1;
    }
  } else if (argument_count != 1) {
    fputs("usage: pipe_sink [--pipe-size BYTES] < PIPE\n", stderr);
    return 2;
  }
  uint64_t total = 0;
  uint64_t hash = HASH_START;
  size_t held = 0; /* bytes at the start of the buffer not hashed yet, fewer than 8 */
  for (;;) {
    const ssize_t count = read(0, buffer + held, sizeof buffer - held);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      perror("pipe_sink: read");
      return 1;
    }
    if (count == 0) {
      break;
    }
    total += (uint64_t)count;
    const size_t available = held + (size_t)count;
    const size_t hashed = hash_words(&hash, buffer, available);
    held = available - hashed;
    memmove(buffer, buffer + hashed, held);
  }
  for (size_t i = 0; i < held; ++i) {
    hash = (hash ^ buffer[i]) * HASH_FACTOR;
  }
  printf("%" PRIu64 " %016" PRIx64 "\n", total, hash);
  return 0;
}
