#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/message_table.h"

namespace runtime {

// The statement under way; it selects the text a report prints after the error number.
enum class StatementKind { READ, WRITE, CLOSE, MATH, NONE };

// Records the name of the unit of the statement under way, which a READ, WRITE or CLOSE report
// shows. The name is kept, not copied: unit names are constants.
void set_current_unit(std::string_view name);

// Reports the error `code` raised in a statement of `kind` and ends the program with status 1.
[[noreturn]] void raise_run_time_error(ErrorCode code, StatementKind kind);

// Prints a report from ready values to standard error, in one write, and ends the program with
// status 1. Raised while the process is already exiting (in an exit handler), the report is
// printed, the handlers still left run, and the status is 1 too.
[[noreturn]] void report_run_time_error(int32_t number, std::string_view message,
                                        StatementKind kind);

}  // namespace runtime
