// The command line's messages quote what the user typed as every message of ours does.
#pragma once

#include "text/Quoting.h"

namespace cli {

using text::IsPrintable;
using text::Quoted;
using text::Utf8Length;

} // namespace cli
