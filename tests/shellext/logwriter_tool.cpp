// Starts the logger as the first class request does and writes numbered lines:
//   tool_logwriter.exe <count>
#include <cstdlib>

#include "shellext/Log.h"
#include "shellext/Module.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int count = std::atoi(argv[1]);
    StartModule();
    if (!ActiveLogger || !ActiveLogger->enabled) return 3;
    for (int i = 0; i < count; ++i) WriteLog(L"line %d", i);
    DestroyLogger();
    return 0;
}
