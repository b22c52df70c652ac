/* The baseline for the instruction count per step: the same dialog as a plain C program would
 * write it with stdio. Each prompt is flushed before the answer is read; an answer other than d
 * or e stops it with status 0. Values print in 15-character fields with six decimals, in the
 * exponent form below 1 and from 10^7 on. The output is close to the converter's, not equal. */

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

/* Writes the value in a 15-character field. */
static void print_value(float value) {
  const float magnitude = fabsf(value);
  if (magnitude >= 1.0f && magnitude < FIXED_FORM_LIMIT) {
    printf("%15.6f", (double)value);
  } else {
    printf("%15.6E", (double)value);
  }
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
  for (size_t i = 0; i < sizeof BANNER / sizeof BANNER[0]; ++i) {
    printf("%s\r\n", BANNER[i]);
  }
  printf("\r\n");
  for (;;) {
    char choice = 0;
    printf(
        "Choose the currency that you want to convert from?\r\n"
        "If you want to convert dollar to euro, enter d\r\n"
        "If you want to convert euro to dollar, enter e\r\n");
    fflush(stdout);
    if (scanf(" %c", &choice) != 1) {
      fputs("end of input\n", stderr);
      return 1;
    }
    printf("\r\n");
    if (choice == 'd') {
      printf("Please enter the dollars:\r\n");
      fflush(stdout);
      const float dollars = read_amount();
      print_value(dollars);
      printf(" dollar is ");
      print_value(dollars * DOLLAR_TO_EURO);
      printf(" euro\r\n");
    } else if (choice == 'e') {
      printf("Please enter the euros:\r\n");
      fflush(stdout);
      const float euros = read_amount();
      print_value(euros);
      printf(" euro is ");
      print_value(euros * EURO_TO_DOLLAR);
      printf(" dollar\r\n");
    } else {
      printf("Invalid input\r\nStop - Program terminated.\r\n\r\n");
      return 0;
    }
    printf("\r\n");
  }
}
