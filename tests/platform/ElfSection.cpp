/*
 * Finds a named section in an ELF file by reading the whole file into memory and walking its
 * section header table. ReadElfSection checks the magic, byte order and class, then picks the 32-
 * or 64-bit header types for FindSection. FindSection works out the section count and the name
 * table's index, including the forms kept in header 0, then compares each header's name with the
 * one asked for. Every read goes through Image, which returns nullopt instead of reading past the
 * end, so a cut-short or malformed file gives nullopt.
 */
#include "ElfSection.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>

namespace stampwell::test {

namespace {

// A bounds-checked view of the file image.
class Image {
public:
    explicit Image(std::string bytes) : bytes_(std::move(bytes)) {}

    template <typename T> std::optional<T> Read(std::uint64_t offset) const
    {
        // offset is tested first so bytes_.size() - offset cannot wrap; with 100 bytes, offset 96
        // and an 8-byte T, 4 bytes remain and the read is refused.
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T))
            return std::nullopt;
        T value;
        // memcpy rather than a cast, so the offset needs no alignment.
        std::memcpy(&value, bytes_.data() + offset, sizeof(T));
        return value;
    }

    std::optional<std::string_view> Slice(std::uint64_t offset, std::uint64_t size) const
    {
        if (offset > bytes_.size() || bytes_.size() - offset < size)
            return std::nullopt;
        return std::string_view(bytes_).substr(offset, size);
    }

    std::size_t Size() const { return bytes_.size(); }

private:
    std::string bytes_;
};

template <typename Ehdr, typename Shdr>
std::optional<std::string> FindSection(const Image &image, std::string_view name)
{
    const auto elf = image.Read<Ehdr>(0);
    // With a different entry size every header after the first would be read from the wrong place.
    if (!elf || elf->e_shoff == 0 || elf->e_shentsize != sizeof(Shdr))
        return std::nullopt;

    auto header = [&](std::uint64_t index) -> std::optional<Shdr> {
        // Bounds index by the number of whole headers between e_shoff and the end of the file,
        // which also keeps index * sizeof(Shdr) from overflowing; the min gives 0 when e_shoff
        // lies past the end.
        if (index >
            (image.Size() - std::min<std::uint64_t>(image.Size(), elf->e_shoff)) / sizeof(Shdr))
            return std::nullopt;
        return image.Read<Shdr>(elf->e_shoff + index * sizeof(Shdr));
    };
    auto contents = [&](const Shdr &section) -> std::optional<std::string_view> {
        // SHT_NOBITS sections take no bytes in the file, so they have no contents to return.
        if (section.sh_type == SHT_NOBITS)
            return std::nullopt;
        return image.Slice(section.sh_offset, section.sh_size);
    };

    // With very many sections the real count and the name table's index live in the
    // first section header.
    const auto first = header(0);
    if (!first)
        return std::nullopt;
    const std::uint64_t count = elf->e_shnum != 0 ? elf->e_shnum : first->sh_size;
    // A count of 0 makes count - 1 wrap to the largest value, which header rejects.
    if (!header(count - 1)) // the whole table must be in the file
        return std::nullopt;
    const std::uint64_t namesIndex =
        elf->e_shstrndx == SHN_XINDEX ? first->sh_link : elf->e_shstrndx;
    const auto namesHeader = header(namesIndex);
    if (!namesHeader)
        return std::nullopt;
    const auto names = contents(*namesHeader);
    if (!names)
        return std::nullopt;

    // Index 0 is the reserved null section, so the search starts at 1.
    for (std::uint64_t index = 1; index < count; ++index) {
        const auto section = header(index);
        if (!section)
            return std::nullopt;
        if (section->sh_name >= names->size())
            continue;
        std::string_view sectionName = names->substr(section->sh_name);
        // The name runs to its NUL, or to the end of the table if it has none.
        sectionName = sectionName.substr(0, sectionName.find('\0'));
        if (sectionName != name)
            continue;
        const auto bytes = contents(*section);
        // The first section of that name decides: one without contents in the file gives nullopt
        // without looking further.
        return bytes ? std::optional<std::string>(*bytes) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> ReadElfSection(const std::string &path, std::string_view name)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    const Image image{std::string(std::istreambuf_iterator<char>(file), {})};

    const auto ident = image.Slice(0, EI_NIDENT);
    if (!ident || ident->substr(0, SELFMAG) != std::string_view(ELFMAG, SELFMAG))
        return std::nullopt;
    const unsigned char hostOrder =
        std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    // Headers are copied as they lie in the file, so only this machine's byte order reads
    // correctly.
    if (static_cast<unsigned char>((*ident)[EI_DATA]) != hostOrder)
        return std::nullopt;
    switch ((*ident)[EI_CLASS]) {
    case ELFCLASS64:
        return FindSection<Elf64_Ehdr, Elf64_Shdr>(image, name);
    case ELFCLASS32:
        return FindSection<Elf32_Ehdr, Elf32_Shdr>(image, name);
    default:
        return std::nullopt;
    }
}

} // namespace stampwell::test
