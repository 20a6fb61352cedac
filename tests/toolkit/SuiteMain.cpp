// The toolkit's behaviour suite: GoogleTest's runner inside the program's own application
// object, so that the tests see the error display and event delivery the program sees.
#include "Driver.h"
#include "Suite.h"
#include "toolkit/Application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    driver::Prepare();
    toolkit::TApplication application(argc, argv);
    application.Initialize();
    application.SetTitle(suite::Title);
    driver::Install();
    return RUN_ALL_TESTS();
}
