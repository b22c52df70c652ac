/* Writes a file to standard output, a pipe, in pieces cut at the given offsets, so that a reader
 * meets each cut as a short read: every piece goes out in one write, and the next one only
 * after the reader has taken every byte of the pipe. A piece must not exceed PIPE_BUF bytes, so
 * that it arrives whole and the reads that meet it do not depend on timing.
 *
 * Usage: pipe_pieces FILE [OFFSET...] > PIPE
 * Offsets ascend and lie inside the file. Exit status 0 when everything was written; 1 when the
 * file cannot be read, a piece is too long, a write fails or the reader leaves early. */

#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

/* The largest file: a few pieces of at most PIPE_BUF bytes. */
#define MAX_SIZE (64 * 1024)

static char content[MAX_SIZE];

static int fail(const char* reason) {
  fprintf(stderr, "pipe_pieces: %s\n", reason);
  return 1;
}

/* The bytes written to the pipe that no read has taken yet; 0 when that cannot be known. */
static int unread_bytes(void) {
  int unread = 0;
  return ioctl(1, FIONREAD, &unread) == 0 ? unread : 0;
}

/* Waits until the reader has taken every byte written so far; false when it left first. */
static int await_drained(void) {
  const int pause_ms = 1;
  while (unread_bytes() > 0) {
    /* No events asked: poll only sleeps, and reports POLLERR once the reader has gone. */
    struct pollfd output = {1, 0, 0};
    if (poll(&output, 1, pause_ms) > 0 && (output.revents & POLLERR) != 0) {
      return unread_bytes() == 0;
    }
  }
  return 1;
}

int main(int argument_count, char** arguments) {
  if (argument_count < 2) {
    return fail("usage: pipe_pieces FILE [OFFSET...] > PIPE");
  }
  signal(SIGPIPE, SIG_IGN);
  FILE* file = fopen(arguments[1], "rb");
  if (file == NULL) {
    return fail("cannot open the file");
  }
  const size_t size = fread(content, 1, sizeof content, file);
  const int whole = feof(file) != 0;
  fclose(file);
  if (!whole) {
    return fail("the file is too large");
  }
  size_t start = 0;
  for (int i = 2; i <= argument_count; ++i) {
    const size_t end = i < argument_count ? strtoul(arguments[i], NULL, 10) : size;
    if (end < start || end > size || end - start > PIPE_BUF) {
      return fail("an offset is out of order or a piece is longer than PIPE_BUF");
    }
    if (end > start) {
      ssize_t written = 0;
      do {
        written = write(1, content + start, end - start);
      } while (written < 0 && errno == EINTR);
      if (written != (ssize_t)(end - start) || !await_drained()) {
        return fail("the reader left before the end");
      }
    }
    start = end;
  }
  return 0;
}
