/*
 * Hands the command line to RunMosswick and returns its exit code.
 */
#include "app/StartUp.h"

int main(int argc, char** argv) {
    return RunMosswick(argc, argv);
}
