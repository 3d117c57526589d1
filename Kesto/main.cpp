/*
 * Hands the command line to guardedMain and returns its exit code.
 */
#include "platform/platformMain.h"

int main(int argc, char** argv)
{
    return guardedMain(argc, argv);
}
