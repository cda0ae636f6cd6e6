#include "PlatformLibrary.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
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
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
        map->l_name[0] == '\0') {
        return {};
    }
    std::string path = map->l_name;
    // A relative folder of the search path leaves a relative name, relative to the folder the
    // process was in when it loaded, which is where it still is.
    if (path.front() != '/') {
        std::string folder(4096, '\0');
        if (getcwd(folder.data(), folder.size()) != nullptr) {
            folder.resize(std::strlen(folder.c_str()));
            path = folder + (path.starts_with("./") ? path.substr(1) : "/" + path);
        }
    }
    return path;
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

std::string libraryFileRefusal(const std::string& path) {
#ifdef __linux__
    // O_NONBLOCK: a FIFO named like the library must not hang us.
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0) {
        return std::string("cannot be opened: ") + std::strerror(errno);
    }
    struct stat status {};
    ElfW(Ehdr) header{};
    ssize_t size = -1;
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        size = pread(file, &header, sizeof header, 0);
    }
    close(file);
    if (!S_ISREG(status.st_mode)) {
        return "not a regular file";
    }
    // The checks in the loader's own order: it reads a whole header of this program's class
    // before it looks at any of it.
    if (static_cast<std::size_t>(size) < sizeof header) {
        return "file too short";
    }
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return "invalid ELF header: not an ELF file";
    }
    const bool known = &__ehdr_start != nullptr;
    const unsigned char ownClass =
        known ? __ehdr_start.e_ident[EI_CLASS] : (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32);
    const unsigned char ownData =
        known ? __ehdr_start.e_ident[EI_DATA]
              : (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB);
    if (header.e_ident[EI_CLASS] != ownClass) {
        return "wrong ELF class: " + className(header.e_ident[EI_CLASS]);
    }
    if (header.e_ident[EI_DATA] != ownData) {
        return "wrong data encoding: " + encodingName(header.e_ident[EI_DATA]);
    }
    // Class and encoding are ours from here on, so the header reads as our own would.
    if (header.e_type != ET_DYN) {
        return "not a shared library: ELF type " + typeName(header.e_type);
    }
    if (known && header.e_machine != __ehdr_start.e_machine) {
        return "wrong machine: " + machineName(header.e_machine) + ", this program is for " +
               machineName(__ehdr_start.e_machine);
    }
    return {};
#else
    static_cast<void>(path);
    return {};
#endif
}

} // namespace platform
