// Saving 1M rows, through the same code the window's Save As runs: as M3U8 beside writing the
// same bytes in one WriteFile (each flushed to the disk, as a save is), and as XSPF beside M3U8.
#include <windows.h>

#include <cstdio>
#include <string>

#include "areas.h"
#include "core/playlist.h"
#include "measure.h"
#include "platform/playlist_save.h"
#include "support/eager_runner.h"
#include "support/fakes.h"
#include "support/generators.h"
#include "support/memory_source.h"
#include "targets.h"

namespace sonvista::bench {

namespace {

// The floor: the bytes in one WriteFile, flushed.
void WriteAtOnce(const std::wstring& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    FlushFileBuffers(file);
    CloseHandle(file);
}

}  // namespace

void SaveFigures(int runsWanted) {
    const int runs = runsWanted > 0 ? runsWanted : 3;
    constexpr std::size_t kRows = 1'000'000;
    const std::string text =
        support::M3uText(support::MakeEntries(support::Layout::Files, "C:\\bench", kRows));
    // The rows as the window holds them once the playlist C:\bench\list.m3u8 is read.
    PlaylistStore store;
    {
        support::MemorySource source(text);
        PlaylistState state;
        TypeIconCache cache;
        support::Shell icons;
        support::NoFiles checker;
        support::EagerRunner runner;
        LoadPlaylist(source, u"C:\\bench\\list.m3u8", state, cache, store, checker, icons, runner);
    }
    SetCurrentDirectoryW(L"C:\\bench");
    win::SystemSave system;
    const RowsToSave rows{store, store.Count(), [](std::size_t place) { return place; }};
    const SaveFolders folders{u"C:\\bench\\", u"C:\\bench\\"};
    auto save = [&](SaveFormat format, const wchar_t* path) {
        if (!win::SavePlaylistFile(path, rows, folders, format, system).outcome)
            std::printf("  figure invalid: the save failed\n");
    };
    // The floor writes the bytes the save wrote, read back.
    save(SaveFormat::M3u8, L"C:\\bench\\saved.m3u8");
    std::string m3u8;
    {
        const HANDLE file = CreateFileW(L"C:\\bench\\saved.m3u8", GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER size{};
        GetFileSizeEx(file, &size);
        m3u8.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        ReadFile(file, m3u8.data(), static_cast<DWORD>(m3u8.size()), &read, nullptr);
        CloseHandle(file);
    }
    const std::vector<Figures> f = InTurn(runs, 3, [&](std::size_t k) {
        const double start = Now();
        if (k == 0) WriteAtOnce(L"C:\\bench\\floor.m3u8", m3u8);
        if (k == 1) save(SaveFormat::M3u8, L"C:\\bench\\saved.m3u8");
        if (k == 2) save(SaveFormat::Xspf, L"C:\\bench\\saved.xspf");
        return Now() - start;
    });
    std::printf("\nSaving %zu rows (%d runs in turn; %.1f MB as M3U8; each file flushed)\n",
                store.Count(), runs, static_cast<double>(m3u8.size()) / 1e6);
    Report("save/m3u8", "Save As M3U8, beside one WriteFile", f[1], f[0].median);
    Report("save/xspf", "Save As XSPF, beside M3U8", f[2], f[1].median);
    DeleteFileW(L"C:\\bench\\floor.m3u8");
    DeleteFileW(L"C:\\bench\\saved.m3u8");
    DeleteFileW(L"C:\\bench\\saved.xspf");
}

}  // namespace sonvista::bench
