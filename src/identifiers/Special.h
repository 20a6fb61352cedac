// The two identifiers RFC 9562 sets aside: nil (every bit clear), which stands for "no
// identifier", and max (every bit set), which stands for "any identifier" or the end of a range.
#pragma once

#include "identifiers/GuidForms.h"

namespace identifiers {

inline constexpr GuidOctets nilGuid{};
inline constexpr GuidOctets maxGuid{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

} // namespace identifiers
