#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

// An ELF header and zeros after it, nothing else: enough for the loader to refuse the file, as
// it does a 32-bit build or another machine's. `size` 0 gives a file as long as the loader's
// first read of a real library, which is never shorter.
void writeElf(const std::filesystem::path& path, unsigned char elfClass, unsigned char data,
              std::uint16_t type, std::uint16_t machine, std::size_t size = 0);
