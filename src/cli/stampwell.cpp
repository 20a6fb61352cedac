// stampwell: new identifiers on standard output, and identifiers read back, for the shell.
#include "cli/CommandLine.h"

int main(int argc, char *argv[])
{
    return cli::Run(argc, argv);
}
