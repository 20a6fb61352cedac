// Text between the program (UTF-8 throughout) and the Win32 API's wide strings (UTF-16).
// Invalid sequences become U+FFFD either way.
#pragma once

#include <string>
#include <string_view>

namespace text::windows {

std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);

} // namespace text::windows
