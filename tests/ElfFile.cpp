/*
 * Fills an ELF header of the asked class in memory and writes it out, zero-padded or cut to the
 * wanted size.
 */
#include "ElfFile.h"

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <string>

namespace {

template <typename Header>
void put(Header header, const std::filesystem::path& path, std::size_t size) {
    // Holds at least a whole header, so that the copy fits; the resize then cuts it, and size 10
    // writes the header's first 10 bytes.
    std::string bytes(std::max(size, sizeof header), '\0');
    std::memcpy(bytes.data(), &header, sizeof header);
    bytes.resize(size);
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

void writeElf(const std::filesystem::path& path, unsigned char elfClass, unsigned char data,
              std::uint16_t type, std::uint16_t machine, std::size_t size) {
    // Generic because the 32-bit and 64-bit headers share field names but differ in layout.
    auto fill = [&](auto header) {
        std::copy_n(ELFMAG, SELFMAG, header.e_ident);
        header.e_ident[EI_CLASS] = elfClass;
        header.e_ident[EI_DATA] = data;
        header.e_ident[EI_VERSION] = EV_CURRENT;
        header.e_type = type;
        header.e_machine = machine;
        header.e_version = EV_CURRENT;
        header.e_ehsize = sizeof header;
        put(header, path, size != 0 ? size : 832);
    };
    if (elfClass == ELFCLASS32) {
        fill(Elf32_Ehdr{});
    } else {
        fill(Elf64_Ehdr{});
    }
}
