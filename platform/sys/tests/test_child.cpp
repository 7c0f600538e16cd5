// A child program for the process tests.
//   test_child exit <code>            ends with that code
//   test_child wait <file> [<code>]   ends (with code, default 0) once the file exists
//   test_child args <file>            writes its current folder and then each argument on a line of the file
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "wait") == 0) {
        while (access(argv[2], F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return argc >= 4 ? std::atoi(argv[3]) : 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "args") == 0) {
        FILE* f = std::fopen(argv[2], "w");
        if (!f) return 3;
        char cwd[4096];
        std::fprintf(f, "%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
        for (int i = 3; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
        std::fclose(f);
        return 0;
    }
    return 2;
}
