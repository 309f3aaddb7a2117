// Memory per row: one playlist opened through the real main window, in a process that has done
// nothing else, so that no block freed by an earlier load can hide what its rows cost. Counted
// from the process's own view of its address space: committed private pages, and the address
// space in use (reserved or committed). The address space is what limits a 32-bit process, so
// the last figure is how many rows it has room for at that rate, at best.
//
// Usage: bench_memory.exe ENTRIES PLAYLIST   (bench/run writes the playlist and its files)
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/store.h"
#include "support/latin1.h"
#include "targets.h"
#include "window.h"

namespace {

struct Usage {
    double committedPrivate = 0;  // bytes
    double inUse = 0;             // bytes of address space reserved or committed
};

Usage Measure() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    Usage usage;
    auto* at = static_cast<char*>(system.lpMinimumApplicationAddress);
    MEMORY_BASIC_INFORMATION region;
    while (at < static_cast<char*>(system.lpMaximumApplicationAddress) &&
           VirtualQuery(at, &region, sizeof region) == sizeof region) {
        const auto size = static_cast<double>(region.RegionSize);
        if (region.State != MEM_FREE) usage.inUse += size;
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            usage.committedPrivate += size;
        at = static_cast<char*>(region.BaseAddress) + region.RegionSize;
    }
    return usage;
}

double AddressSpace() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    // Unsigned: a large-address-aware 32-bit process is given more than 2 GB, which a pointer
    // difference cannot hold.
    return static_cast<double>(
        reinterpret_cast<std::uintptr_t>(system.lpMaximumApplicationAddress) -
        reinterpret_cast<std::uintptr_t>(system.lpMinimumApplicationAddress));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_memory ENTRIES PLAYLIST\n");
        return 2;
    }
    const long long entries = std::atoll(argv[1]);
    const std::string playlist = argv[2];
    const std::wstring path = sonvista::support::Widen<wchar_t>(playlist);  // an ASCII path

    using namespace sonvista::bench;
    Window::Create();

    const Usage before = Measure();
    Open(path);
    Pump();
    const Usage after = Measure();

    const int rows = Window::Count();
    if (rows != entries) std::printf("  figure invalid: %d rows listed of %lld\n", rows, entries);
    const double n = rows > 0 ? rows : 1;
    const double perRow = (after.inUse - before.inUse) / n;
    const double space = AddressSpace();
    // Under Wine the space in use before the load is mostly Wine's own (under qemu-i386 about
    // 1.6 GB of host mappings), which Windows does not take: the room is reckoned on the whole
    // address space this process is given.
    std::printf(
        "  %d-bit %8d rows: %6.0f bytes/row committed private, %6.0f bytes/row of address "
        "space; its %.0f MB hold at most %.1f million rows (%.0f MB in use before)\n",
        static_cast<int>(8 * sizeof(void*)), rows,
        (after.committedPrivate - before.committedPrivate) / n, perRow, space / 1e6,
        perRow > 0 ? space / perRow / 1e6 : 0.0, before.inUse / 1e6);
    WIN32_FILE_ATTRIBUTE_DATA file{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &file);
    Report("memory/row", "address space per row, beside the playlist's bytes", perRow,
           static_cast<double>(file.nFileSizeLow) / n, Unit::Bytes);
    // No window teardown: emptying a large list is slow under Wine, and nothing is measured.
    ExitProcess(0);
}
