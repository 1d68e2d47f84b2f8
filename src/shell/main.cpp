#include "shell/StartUp.h"

// Hands the arguments to RunPixshelf and returns its exit code.
int main(int argc, char** argv)
{
    return RunPixshelf(argc, argv);
}
