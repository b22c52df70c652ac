// Built on purpose with only the platform library linked: the dialog's header lies outside
// what platform/ may see, so this file must not compile.
#include "dialog/dialog.h"
