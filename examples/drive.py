#!/usr/bin/env python3
"""Drives dollar-euro from a program, through pipes, as a script of one's own would.

    examples/drive.py PROGRAM [d:AMOUNT | e:AMOUNT]...

PROGRAM is the converter, such as build/release/dollar-euro. Each further argument is one
conversion: d:100 converts 100 dollars to euros, e:12.5 converts 12.5 euros to dollars. The
script answers each prompt only once its text has arrived, prints one result line per amount
(the program's own line without its leading blanks, ended by LF), then gives an answer other
than d or e so that the program stops. It exits 0 when every result came back and the
program ended with status 0; 1 otherwise, with the reason on standard error (an amount that
the program refused, for one); 2 for a command line it cannot use. --help prints the usage.

Python 3's standard library only.
"""

import os
import selectors
import subprocess
import sys
import time

USAGE = "usage: drive.py PROGRAM [d:AMOUNT | e:AMOUNT]..."
# The program's texts that the dialog waits for.
QUESTION_END = b"enter e"
PROMPTS = {"d": b"Please enter the dollars:", "e": b"Please enter the euros:"}
RESULT_WORDS = {"d": b" dollar is ", "e": b" euro is "}
STOP_ANSWER = b"x\n"
STOP_MESSAGE = b"Stop - Program terminated."
# How long a prompt may take to arrive before the program counts as stuck.
WAIT_SECONDS = 10.0


class DialogError(Exception):
    """The program did not answer as the dialog goes."""


class OutputEnded(DialogError):
    """The program's output ended: it has stopped."""


class Dialog:
    """The program's standard input and output, read up to the text a step waits for."""

    def __init__(self, program):
        self.process = subprocess.Popen(
            [program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE
        )
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.process.stdout, selectors.EVENT_READ)
        self.received = b""

    def send(self, line):
        self.process.stdin.write(line)
        self.process.stdin.flush()

    def await_text(self, text):
        """Reads until `text` has arrived; returns what came before it and drops both."""
        deadline = time.monotonic() + WAIT_SECONDS
        while text not in self.received:
            left = deadline - time.monotonic()
            if left <= 0 or not self.selector.select(timeout=left):
                raise DialogError(f"no {text.decode()!r} within {WAIT_SECONDS:g} s")
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                raise OutputEnded(f"the output ended before {text.decode()!r}")
            self.received += chunk
        before, _, self.received = self.received.partition(text)
        return before

    def finish(self):
        """Closes the input, reads the rest of the output and waits for the exit status."""
        self.process.stdin.close()
        rest = self.process.stdout.read()
        error = self.process.stderr.read()
        return self.received + rest, error, self.process.wait()


def parse_amount(argument):
    currency, separator, amount = argument.partition(":")
    if currency not in PROMPTS or not separator or not amount:
        raise ValueError(f"not d:AMOUNT or e:AMOUNT: {argument!r}")
    return currency, amount


def result_line(output, currency):
    """The result line in `output`, the bytes between one prompt and the next question."""
    for line in output.split(b"\r\n"):
        if RESULT_WORDS[currency] in line:
            return line.strip().decode()
    raise DialogError(f"no result line in {output!r}")


def fail(dialog, reason):
    """Reports why the dialog stopped, with the program's status and its standard error."""
    _, program_error, status = dialog.finish()
    print(f"drive.py: {reason}; the program ended with status {status}", file=sys.stderr)
    sys.stderr.write(program_error.decode(errors="replace"))
    return 1


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print(USAGE)
        print(__doc__.split("\n\n", 2)[2].rstrip())
        return 0
    if len(argv) < 2:
        print(USAGE, file=sys.stderr)
        return 2
    program = argv[1]
    try:
        conversions = [parse_amount(argument) for argument in argv[2:]]
    except ValueError as error:
        print(f"drive.py: {error}\n{USAGE}", file=sys.stderr)
        return 2

    try:
        dialog = Dialog(program)
    except OSError as error:
        print(f"drive.py: cannot run {program}: {error.strerror}\n{USAGE}", file=sys.stderr)
        return 2
    try:
        dialog.await_text(QUESTION_END)
        for currency, amount in conversions:
            dialog.send(currency.encode() + b"\n")
            dialog.await_text(PROMPTS[currency])
            dialog.send(amount.encode() + b"\n")
            try:
                output = dialog.await_text(QUESTION_END)
            except OutputEnded:
                # The program stops only on an amount it cannot read.
                return fail(dialog, f"the program refused the amount {amount!r}")
            print(result_line(output, currency))
        dialog.send(STOP_ANSWER)
    except (DialogError, BrokenPipeError) as error:
        return fail(dialog, str(error))

    rest, program_error, status = dialog.finish()
    if STOP_MESSAGE not in rest or status != 0:
        print(f"drive.py: the program did not stop as asked (status {status})", file=sys.stderr)
        sys.stderr.write(program_error.decode(errors="replace"))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
