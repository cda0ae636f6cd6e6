#include "PlatformLibrary.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <elf.h>
#include <link.h>
#endif

#ifdef __linux__
// The ELF header of this program itself, which the linker places before its first section: the
// class, data encoding and machine that a library of this process must have.
extern "C" const ElfW(Ehdr) __ehdr_start [[gnu::weak, gnu::visibility("hidden")]];
#endif

namespace platform {

namespace {

// The loader's own explanation of its last refusal, worded by the loader.
std::string loaderMessage() {
    const char* message = dlerror();
    return message != nullptr ? message : "no reason given";
}

#ifdef __linux__

enum class Memory : unsigned char { executable, threadLocal, other };

// Whether the mapping holding the address may be executed, as the kernel lists it: for a
// library in a link-map namespace of its own, which dl_iterate_phdr does not visit.
bool executableMapping(const void* address) noexcept {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    bool executable = false;
    // Each line begins "start-end perms": its first characters are all that is read.
    std::array<char, 64> head{};
    std::size_t length = 0;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got <= 0) {
            break;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
            if (buffer[i] != '\n') {
                if (length + 1 < head.size()) {
                    head[length++] = buffer[i];
                }
                continue;
            }
            head[length] = '\0';
            length = 0;
            char* end = nullptr;
            const std::uintptr_t from = std::strtoull(head.data(), &end, 16);
            if (*end != '-') {
                continue;
            }
            const std::uintptr_t to = std::strtoull(end + 1, &end, 16);
            if (wanted >= from && wanted < to && end[0] == ' ' && std::strlen(end) > 3) {
                executable = end[3] == 'x';
            }
        }
    }
    close(fd);
    return executable;
}

// What the loaded segment holding the address is: code, a thread's copy of a library's
// thread-local variables, or anything else (data, heap, stack, unmapped).
Memory memoryAt(const void* address) noexcept {
    struct Search {
        ElfW(Addr) address;
        Memory memory;
    } search{reinterpret_cast<ElfW(Addr)>(address), Memory::other};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t /*size*/, void* data) noexcept -> int {
            auto& wanted = *static_cast<Search*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                const ElfW(Addr) start = segment.p_type == PT_TLS
                                             ? reinterpret_cast<ElfW(Addr)>(info->dlpi_tls_data)
                                             : info->dlpi_addr + segment.p_vaddr;
                if ((segment.p_type != PT_LOAD && segment.p_type != PT_TLS) || start == 0 ||
                    wanted.address < start || wanted.address - start >= segment.p_memsz) {
                    continue;
                }
                if (segment.p_type == PT_TLS) {
                    wanted.memory = Memory::threadLocal;
                } else if ((segment.p_flags & PF_X) != 0) {
                    wanted.memory = Memory::executable;
                }
                return 1;
            }
            return 0;
        },
        &search);
    if (search.memory == Memory::other && executableMapping(address)) {
        return Memory::executable;
    }
    return search.memory;
}

// What the symbol at `address` is when it is not a function; empty for a function.
std::string whatInsteadOfAFunction(void* address) {
    Dl_info info{};
    void* entry = nullptr;
    const bool found = dladdr1(address, &info, &entry, RTLD_DL_SYMENT) != 0;
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    if (found && symbol != nullptr && info.dli_saddr == address) {
        switch ((symbol->st_info & 0xFU)) {
        case STT_OBJECT:
        case STT_COMMON:
            return "a data object";
        case STT_TLS:
            return "a thread-local variable";
        default:
            break;
        }
    }
    switch (memoryAt(address)) {
    case Memory::executable:
        return {};
    case Memory::threadLocal:
        return "a thread-local variable";
    case Memory::other:
        break;
    }
    return "outside executable memory";
}

bool sameFile(const std::string& a, const std::string& b) noexcept {
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The kernel's list of this process's mappings, whole.
std::string mappingList() {
    std::string list;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return list;
    }
    std::array<char, 4096> buffer{};
    for (ssize_t got = 0; (got = read(fd, buffer.data(), buffer.size())) > 0;) {
        list.append(buffer.data(), static_cast<std::size_t>(got));
    }
    close(fd);
    return list;
}

// The absolute path of the file mapped at `address`, as the kernel names the file it mapped:
// right whatever folder the process was in when the file was opened, or is in now. Empty
// when the address holds no file.
std::string mappedFile(const void* address) {
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    const std::string list = mappingList();
    std::size_t line = 0;
    while (line < list.size()) {
        const std::size_t end = std::min(list.find('\n', line), list.size());
        // "start-end perms offset device inode   path"
        const char* text = list.c_str() + line;
        char* after = nullptr;
        const std::uintptr_t from = std::strtoull(text, &after, 16);
        const std::uintptr_t to = *after == '-' ? std::strtoull(after + 1, &after, 16) : 0;
        if (wanted < from || wanted >= to) {
            line = end + 1;
            continue;
        }
        // The link of the mapping names the file with every byte as it is.
        std::array<char, 64> link{};
        std::snprintf(link.data(), link.size(), "/proc/self/map_files/%llx-%llx",
                      static_cast<unsigned long long>(from), static_cast<unsigned long long>(to));
        std::string path(4096, '\0');
        const ssize_t length = readlink(link.data(), path.data(), path.size());
        if (length > 0 && static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        // Else the list's own column, where the kernel writes a newline as \012.
        const std::size_t slash = list.find('/', static_cast<std::size_t>(after - list.c_str()));
        if (slash >= end) {
            return {};
        }
        path = list.substr(slash, end - slash);
        for (std::size_t at = 0; (at = path.find("\\012", at)) != std::string::npos; ++at) {
            path.replace(at, 4, "\n");
        }
        return path;
    }
    return {};
}

std::string className(unsigned char elfClass) {
    switch (elfClass) {
    case ELFCLASS32:
        return "ELFCLASS32";
    case ELFCLASS64:
        return "ELFCLASS64";
    default:
        return "ELFCLASS " + std::to_string(elfClass);
    }
}

std::string encodingName(unsigned char data) {
    switch (data) {
    case ELFDATA2LSB:
        return "ELFDATA2LSB (little-endian)";
    case ELFDATA2MSB:
        return "ELFDATA2MSB (big-endian)";
    default:
        return "ELFDATA " + std::to_string(data);
    }
}

std::string typeName(unsigned type) {
    switch (type) {
    case ET_NONE:
        return "ET_NONE";
    case ET_REL:
        return "ET_REL (an object file)";
    case ET_EXEC:
        return "ET_EXEC (an executable)";
    case ET_CORE:
        return "ET_CORE (a core dump)";
    default:
        return "type " + std::to_string(type);
    }
}

std::string machineName(unsigned machine) {
    const char* name = nullptr;
    switch (machine) {
    case EM_386:
        name = "Intel 80386";
        break;
    case EM_X86_64:
        name = "x86-64";
        break;
    case EM_ARM:
        name = "ARM";
        break;
    case EM_AARCH64:
        name = "AArch64";
        break;
    case EM_RISCV:
        name = "RISC-V";
        break;
    case EM_PPC:
        name = "PowerPC";
        break;
    case EM_PPC64:
        name = "PowerPC64";
        break;
    case EM_S390:
        name = "S/390";
        break;
    case EM_MIPS:
        name = "MIPS";
        break;
    default:
        break;
    }
    const std::string number = "machine " + std::to_string(machine);
    return name != nullptr ? number + " (" + name + ")" : number;
}

#endif

} // namespace

std::string libraryFileName(std::string_view name) {
#ifdef __APPLE__
    return "lib" + std::string(name) + ".dylib";
#else
    return "lib" + std::string(name) + ".so";
#endif
}

Opened openLibrary(const std::string& fileName) {
    // RTLD_NOW: a library with unresolved symbols is refused here, not at some later call.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return {nullptr, loaderMessage()};
    }
    return {handle, {}};
}

Opened openLibraryApart(const std::string& path) {
#ifdef __linux__
    void* handle = dlmopen(LM_ID_NEWLM, path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return {nullptr, loaderMessage()};
    }
    return {handle, {}};
#else
    return openLibrary(path);
#endif
}

void closeLibrary(LibraryHandle library) noexcept {
    dlclose(library);
}

Found findFunction(LibraryHandle library, const char* exportName) {
    dlerror();
    void* address = dlsym(library, exportName);
    if (address == nullptr) {
        return {nullptr, loaderMessage(), {}};
    }
#ifdef __linux__
    // Called, a data object's bytes would run as code.
    if (const std::string what = whatInsteadOfAFunction(address); !what.empty()) {
        std::string refusal = notAFunction(exportName, library, what);
        return {nullptr, refusal, refusal};
    }
#endif
    return {address, {}, {}};
}

std::string libraryPath(LibraryHandle library) {
#ifdef __linux__
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return {};
    }
    const std::string mapped = map->l_ld != nullptr ? mappedFile(map->l_ld) : std::string();
    const std::string recorded = map->l_name != nullptr ? map->l_name : "";
    // The loader's own name keeps the folders the user named (a link is not resolved), and
    // tidied it reads /usr/lib/x for /usr/bin/../lib/x; it serves where it still names the file
    // mapped. A relative name is relative to the folder the process was in at the load, which
    // the library's initialisers may have left: the kernel's name is the one to trust.
    if (recorded.starts_with('/')) {
        const std::string tidy = std::filesystem::path(recorded).lexically_normal().string();
        if (mapped.empty() || sameFile(tidy, mapped)) {
            return tidy;
        }
        if (sameFile(recorded, mapped)) {
            return recorded;
        }
    }
    return mapped;
#else
    static_cast<void>(library);
    return {};
#endif
}

const char* searchPathVariable() noexcept {
#ifdef __APPLE__
    return "DYLD_LIBRARY_PATH";
#else
    return "LD_LIBRARY_PATH";
#endif
}

std::string_view searchPathSeparators() noexcept {
#ifdef __linux__
    return ":;";
#else
    return ":";
#endif
}

Refusal libraryFileRefusal(const std::string& path) {
#ifdef __linux__
    // The checks in the loader's own order. Only a file it cannot find or may not read, and
    // one of another class or machine, make it try the next folder: at anything else it
    // fails the whole load.
    const auto goesOn = [](std::string reason) { return Refusal{std::move(reason), true}; };
    const auto ends = [](std::string reason) { return Refusal{std::move(reason), false}; };
    // O_NONBLOCK: a FIFO named like the library must not hang us, as it hangs the loader.
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0) {
        const int error = errno;
        std::string reason = std::string("cannot be opened: ") + std::strerror(error);
        return error == ENOENT || error == EACCES ? goesOn(std::move(reason))
                                                  : ends(std::move(reason));
    }
    struct stat status {};
    ElfW(Ehdr) header{};
    ssize_t size = -1;
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        size = pread(file, &header, sizeof header, 0);
    }
    close(file);
    if (S_ISDIR(status.st_mode)) {
        return ends("a folder, not a file");
    }
    if (!S_ISREG(status.st_mode)) {
        return ends("not a regular file");
    }
    // It reads a whole header of this program's class before it looks at any of it.
    if (static_cast<std::size_t>(size) < sizeof header) {
        return ends("file too short");
    }
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return ends("invalid ELF header: not an ELF file");
    }
    const bool known = &__ehdr_start != nullptr;
    const unsigned char ownClass =
        known ? __ehdr_start.e_ident[EI_CLASS] : (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32);
    const unsigned char ownData =
        known ? __ehdr_start.e_ident[EI_DATA]
              : (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB);
    if (header.e_ident[EI_CLASS] != ownClass) {
        return goesOn("wrong ELF class: " + className(header.e_ident[EI_CLASS]));
    }
    // The machine as the loader reads it, in this program's byte order, whatever the file's.
    const bool ownMachine = !known || header.e_machine == __ehdr_start.e_machine;
    const std::string wrongMachine = known ? "wrong machine: " + machineName(header.e_machine) +
                                                 ", this program is for " +
                                                 machineName(__ehdr_start.e_machine)
                                           : std::string();
    if (header.e_ident[EI_DATA] != ownData) {
        // A build for a machine of the other byte order is passed over as another machine's.
        std::string reason = "wrong data encoding: " + encodingName(header.e_ident[EI_DATA]);
        return ownMachine ? ends(std::move(reason)) : goesOn(std::move(reason));
    }
    // Class and encoding are ours from here on, so the header reads as our own would.
    if (!ownMachine) {
        return goesOn(wrongMachine);
    }
    if (header.e_type != ET_DYN) {
        return ends("not a shared library: ELF type " + typeName(header.e_type));
    }
    if (header.e_phentsize != sizeof(ElfW(Phdr))) {
        return ends("program header entries of " + std::to_string(header.e_phentsize) +
                    " bytes, not " + std::to_string(sizeof(ElfW(Phdr))));
    }
    return {};
#else
    static_cast<void>(path);
    return {};
#endif
}

} // namespace platform
