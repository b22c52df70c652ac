/* The baseline for the instruction count per step: the same dialog as a plain C program would
 * write it with stdio. Like the converter it writes each record of a step on its own and flushes
 * it at once: the question, the two hints, an empty record, the prompt, the result and another
 * empty record, seven writes a step, each record starting with the CR LF that ends the line
 * before it. An answer other than d or e stops it with status 0. Values print in 15-character
 * fields with six decimals, in the exponent form below 1 and from 10^7 on. The output is close
 * to the converter's, not equal. */

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

static const float DOLLAR_TO_EURO = 0.807f;
static const float EURO_TO_DOLLAR = 1.239f;
static const float FIXED_FORM_LIMIT = 1e7f;

static const char* const BANNER[] = {
    "*   * *   * ****     *   * *****   ***",
    "*   * *   * *   *    *   *     *  *   *",
    "*   * *   * *   *    *   *    *   *   *",
    "***** *   * ****     *****   *     ****",
    "*   * *   * *            *   *        *",
    "*   * *   * *            *   *        *",
    "*   *  ***  *            *   *     ***   Quorvandelith",
};

/* Writes one record and hands it to the system at once. */
static void put_record(const char* text) {
  fputs(text, stdout);
  fflush(stdout);
}

/* Writes the value in a 15-character field. */
static void print_value(float value) {
  const float magnitude = fabsf(value);
  if (magnitude >= 1.0f && magnitude < FIXED_FORM_LIMIT) {
    printf("%15.6f", (double)value);
  } else {
    printf("%15.6E", (double)value);
  }
}

/* Writes the result record of a step and hands it to the system. */
static void put_result(float amount, const char* middle, float result, const char* closing) {
  fputs("\r\n", stdout);
  print_value(amount);
  fputs(middle, stdout);
  print_value(result);
  put_record(closing);
}

static float read_amount(void) {
  float amount = 0.0f;
  if (scanf("%f", &amount) != 1) {
    fputs("invalid amount\n", stderr);
    exit(1);
  }
  return amount;
}

int main(void) {
  put_record(BANNER[0]);
  for (size_t i = 1; i < sizeof BANNER / sizeof BANNER[0]; ++i) {
    fputs("\r\n", stdout);
    put_record(BANNER[i]);
  }
  put_record("\r\n");
  for (;;) {
    char choice = 0;
    put_record("\r\nChoose the currency that you want to convert from?");
    put_record("\r\nIf you want to convert dollar to euro, enter d");
    put_record("\r\nIf you want to convert euro to dollar, enter e");
    if (scanf(" %c", &choice) != 1) {
      fputs("end of input\n", stderr);
      return 1;
    }
    put_record("\r\n");
    if (choice == 'd') {
      put_record("\r\nPlease enter the dollars:");
      const float dollars = read_amount();
      put_result(dollars, " dollar is ", dollars * DOLLAR_TO_EURO, " euro");
    } else if (choice == 'e') {
      put_record("\r\nPlease enter the euros:");
      const float euros = read_amount();
      put_result(euros, " euro is ", euros * EURO_TO_DOLLAR, " dollar");
    } else {
      put_record("\r\nInvalid input");
      put_record("\r\nStop - Program terminated.\r\n\r\n");
      return 0;
    }
    put_record("\r\n");
  }
}
