/*
 * Diverts a dlopen'ed module's output by rewriting the relocation slots the loader filled for the
 * printf family, puts, putchar, stdout and std::cout, so that they point at functions and streams
 * defined here. Each of these replacements appends its text to one mutex-guarded buffer that keeps
 * only the newest kKeep bytes. DivertModuleStdout reads the module's dynamic section for its
 * symbol table, string table and two RELA tables. It matches each relocation's symbol name against
 * replacements() and writes the replacement into the slot, adding write access to the page only
 * while writing. TakeModuleOutput hands over the buffer and empties it.
 */
#include "host/frei0r/ModuleStdout.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>

namespace Tavrolin::Fill::Frei0r {

namespace {

// The cap on kept text, 65536 bytes; the oldest text is dropped first.
constexpr size_t kKeep = 64 * 1024;

// The buffer that every diverted call appends to. Its mutex orders appends from any thread against
// TakeModuleOutput.
struct Sink {
    std::mutex lock;
    std::string text;
};

Sink& sink() {
    // Never destroyed: a host thread may print through the module while the
    // process exits.
    static Sink* s = new Sink;
    return *s;
}

void keep(const char* data, size_t size) {
    Sink& s = sink();
    std::lock_guard<std::mutex> hold(s.lock);
    s.text.append(data, size);
    // Trims from the front so that the newest kKeep bytes stay: with 65536 held and 100 appended,
    // the first 100 bytes go.
    if (s.text.size() > kKeep) s.text.erase(0, s.text.size() - kKeep);
}

// ---- what the module's slots point at instead ----

int keptVprintf(const char* format, va_list args) {
    char small[1024];
    // vsnprintf consumes `args`, so a copy is kept for a second pass when the text outgrows the
    // stack buffer.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    if (n < 0) {
        va_end(again);
        return n;
    }
    // n is the full length without the terminator. A result of 1024 or more did not fit, so the
    // text is formatted again into n + 1 bytes from the saved copy.
    if (size_t(n) < sizeof small) {
        keep(small, size_t(n));
    } else {
        std::string big(size_t(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        keep(big.data(), size_t(n));
    }
    va_end(again);
    return n;
}

int keptPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = keptVprintf(format, args);
    va_end(args);
    return n;
}

// Takes the place of the fortified variant: its first argument is ignored and the text is
// formatted as printf would.
int keptPrintfChk(int, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = keptVprintf(format, args);
    va_end(args);
    return n;
}

int keptVprintfChk(int, const char* format, va_list args) { return keptVprintf(format, args); }

int keptPuts(const char* text) {
    keep(text, std::strlen(text));
    keep("\n", 1);
    return 1;
}

// Returns the character as an unsigned char, as putchar does, so a char of -1 is reported as 255.
int keptPutchar(int c) {
    const char ch = static_cast<char>(c);
    keep(&ch, 1);
    return static_cast<unsigned char>(ch);
}

// The write callback of the cookie stream: everything written through keptStdout lands here, and
// returning the full size tells stdio that nothing is left to retry.
ssize_t cookieWrite(void*, const char* data, size_t size) {
    keep(data, size);
    return static_cast<ssize_t>(size);
}

// The stream the module's `stdout` becomes; the slot holds the address of a
// FILE* variable, so it points at this one.
FILE* keptStdout = [] {
    cookie_io_functions_t functions{};
    functions.write = cookieWrite;
    // This is a null pointer if the stream cannot be made; DivertModuleStdout checks for that
    // before any slot is rewritten.
    return fopencookie(nullptr, "w", functions);
}();

// This buffer has no put area, so single characters reach overflow and runs of characters reach
// xsputn, and both go straight to the sink.
class KeptBuf : public std::streambuf {
protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) keptPutchar(c);
        // not_eof reports an eof argument as success rather than as a failed write.
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* data, std::streamsize n) override {
        keep(data, size_t(n));
        return n;
    }
};

// The module's std::cout: never destroyed, as std::cout itself is not.
std::ostream& keptCout() {
    static std::ostream* out = new std::ostream(new KeptBuf);
    return *out;
}

// ---- the relocations ----

#if defined(__x86_64__)
constexpr uint32_t kJumpSlot = R_X86_64_JUMP_SLOT, kGlobDat = R_X86_64_GLOB_DAT, kAbs = R_X86_64_64;
#elif defined(__aarch64__)
// These relocation types leave a symbol's address in their slot: PLT jump slots for calls, GOT
// entries for data such as stdout and std::cout, and plain absolute 64-bit words.
constexpr uint32_t kJumpSlot = R_AARCH64_JUMP_SLOT, kGlobDat = R_AARCH64_GLOB_DAT, kAbs = R_AARCH64_ABS64;
#else
#error "the module's relocation slots are known for x86-64 and AArch64 only"
#endif

// Maps symbol names to what their slots get instead. Functions map to their own address. stdout
// maps to the address of keptStdout, because a data slot holds the variable's address. _ZSt4cout,
// the mangled std::cout, maps to the replacement ostream.
std::map<std::string, void*> replacements() {
    return {
        {"printf", reinterpret_cast<void*>(&keptPrintf)},   {"__printf_chk", reinterpret_cast<void*>(&keptPrintfChk)},
        {"vprintf", reinterpret_cast<void*>(&keptVprintf)}, {"__vprintf_chk", reinterpret_cast<void*>(&keptVprintfChk)},
        {"puts", reinterpret_cast<void*>(&keptPuts)},       {"putchar", reinterpret_cast<void*>(&keptPutchar)},
        {"stdout", reinterpret_cast<void*>(&keptStdout)},   {"_ZSt4cout", reinterpret_cast<void*>(&keptCout())},
    };
}

// The protection of the page at `address` as the process maps it now.
bool pageProtection(uintptr_t address, int& protection) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        uintptr_t low = 0, high = 0;
        char dash = 0;
        std::string perms;
        in >> std::hex >> low >> dash >> high >> perms;
        if (address < low || address >= high || perms.size() < 3) continue;
        // Each maps line starts "low-high perms" in hex, and the first three letters of perms give
        // r, w and x. A line that does not parse leaves low and high at 0 and is skipped.
        protection =
            (perms[0] == 'r' ? PROT_READ : 0) | (perms[1] == 'w' ? PROT_WRITE : 0) | (perms[2] == 'x' ? PROT_EXEC : 0);
        return true;
    }
    return false;
}

// Writes one pointer into a slot. Write access is added only when the page lacks it, and the
// earlier protection is put back afterwards.
bool writeSlot(uintptr_t slot, void* value, std::string& error) {
    int protection = 0;
    if (!pageProtection(slot, protection)) {
        error = "the module's relocation slot is in no mapping";
        return false;
    }
    // Rounds down to the start of the page. The length runs to the slot's end, so a slot that
    // straddles two pages unprotects both: with 4096-byte pages, slot 0x5008 gives page 0x5000 and
    // length 16.
    const uintptr_t page = slot & ~(uintptr_t(sysconf(_SC_PAGESIZE)) - 1);
    const size_t length = slot + sizeof(void*) - page;
    if (!(protection & PROT_WRITE) && mprotect(reinterpret_cast<void*>(page), length, protection | PROT_WRITE) != 0) {
        error = std::string("cannot unprotect the module's relocations: ") + std::strerror(errno);
        return false;
    }
    std::memcpy(reinterpret_cast<void*>(slot), &value, sizeof value);
    if (!(protection & PROT_WRITE)) mprotect(reinterpret_cast<void*>(page), length, protection);
    return true;
}

} // namespace

bool DivertModuleStdout(void* handle, std::string& error) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_ld) {
        error = "the module's link map cannot be read";
        return false;
    }
    // The load bias: every r_offset below is relative to it.
    const ElfW(Addr) base = map->l_addr;
    // The loader has relocated the dynamic section's addresses in place on
    // some targets and not on others; an address below the base is relative.
    auto address = [base](ElfW(Addr) value) { return value < base ? base + value : value; };
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    const ElfW(Rela) * tables[2] = {nullptr, nullptr};
    size_t sizes[2] = {0, 0};
    // Walks the dynamic entries up to DT_NULL. DT_RELA and DT_RELASZ give the general table, and
    // DT_JMPREL and DT_PLTRELSZ give the PLT table, read here as RELA.
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(address(d->d_un.d_ptr)); break;
        case DT_STRTAB: names = reinterpret_cast<const char*>(address(d->d_un.d_ptr)); break;
        case DT_RELA: tables[0] = reinterpret_cast<const ElfW(Rela)*>(address(d->d_un.d_ptr)); break;
        case DT_RELASZ: sizes[0] = d->d_un.d_val; break;
        case DT_JMPREL: tables[1] = reinterpret_cast<const ElfW(Rela)*>(address(d->d_un.d_ptr)); break;
        case DT_PLTRELSZ: sizes[1] = d->d_un.d_val; break;
        default: break;
        }
    }
    if (!symbols || !names) {
        error = "the module has no dynamic symbols";
        return false;
    }
    // Building the map calls keptCout(), which creates the replacement std::cout before any slot
    // can point at it.
    const std::map<std::string, void*> instead = replacements();
    if (!keptStdout) {
        error = "no stream could be made for the module's output";
        return false;
    }
    for (int t = 0; t < 2; ++t) {
        if (!tables[t]) continue;
        // The sizes are in bytes, so dividing by the entry size gives the count of relocations.
        for (size_t i = 0; i < sizes[t] / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela)& r = tables[t][i];
            const uint32_t type = ELF64_R_TYPE(r.r_info);
            if (type != kJumpSlot && type != kGlobDat && type != kAbs) continue;
            // The relocation's symbol index picks the symbol, and its st_name is an offset into
            // the string table that yields the name looked up.
            const auto found = instead.find(names + symbols[ELF64_R_SYM(r.r_info)].st_name);
            if (found == instead.end()) continue;
            // Slots rewritten before a failure stay pointed at the sink.
            if (!writeSlot(base + r.r_offset, found->second, error)) return false;
        }
    }
    return true;
}

// Swapping holds the lock only briefly and leaves the buffer empty for the next call.
std::string TakeModuleOutput() {
    Sink& s = sink();
    std::lock_guard<std::mutex> hold(s.lock);
    std::string text;
    text.swap(s.text);
    return text;
}

} // namespace Tavrolin::Fill::Frei0r
