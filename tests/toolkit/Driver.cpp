/*
 * Each ErrorBoxes makes itself current while it lives and restores the one it replaced when
 * destroyed.
 */
#include "Driver.h"

namespace driver {

namespace {

ErrorBoxes *current = nullptr;

} // namespace

ErrorBoxes::ErrorBoxes() : previous_(current)
{
    current = this;
}

ErrorBoxes::~ErrorBoxes()
{
    current = previous_;
}

ErrorBoxes *ErrorBoxes::Current()
{
    return current;
}

} // namespace driver
