// Reads one section of an ELF file straight from its section headers, so tests can check
// what a built executable carries without running it or any external tool.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stampwell::test {

// The bytes of the section called name in the ELF file at path (32- or 64-bit, in this
// machine's byte order). nullopt when the file cannot be read, is not such an ELF file, is
// cut short, or has no section of that name with contents in the file.
std::optional<std::string> ReadElfSection(const std::string &path, std::string_view name);

} // namespace stampwell::test
