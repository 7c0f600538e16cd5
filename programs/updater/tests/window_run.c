/* Runs a shell script with its arguments: window_run <script> <arguments...> (the real-window test's program). */
#include <unistd.h>

int main(int argc, char** argv)
{
    (void)argc;
    argv[0] = "/bin/sh";
    execv("/bin/sh", argv);
    return 127;
}
