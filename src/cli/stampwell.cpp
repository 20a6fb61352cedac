// stampwell: new identifiers on standard output, and identifiers read back, for the shell.
#include "cli/CommandLine.h"
#include "platform/StandardStreams.h"

int main(int argc, char *argv[])
{
    platform::OccupyClosedStandardStreams();
    return cli::Run(argc, argv);
}
