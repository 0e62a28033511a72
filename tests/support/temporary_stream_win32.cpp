// Windows' C library names its tmpfile() files from a counter that test
// programs running side by side share badly: under Wine two of them can open
// the same file, and each reads what the other wrote. Here the file is
// created exclusively, under a name with the process id, in the temporary
// folder, and deleted by the system when it is closed.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/files.h"

FILE *temporary_stream() {
    constexpr int attempts = 1000;
    static unsigned counter = 0;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return nullptr;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string name = (base / ("ketril-stream-" + std::to_string(_getpid()) + "-" +
                                          std::to_string(++counter) + ".tmp"))
                                     .string();
        const int descriptor =
            _open(name.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY,
                  _S_IREAD | _S_IWRITE);
        if (descriptor >= 0) return _fdopen(descriptor, "w+b");
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}
