// The anonymous temporary file of the C library: on Linux an unlinked file of
// the process's own.
#include <cstdio>

#include "support/files.h"

FILE *temporary_stream() {
    return tmpfile();
}
