// The look through picked folders for missing files, on C: under Wine: every file of 100k in
// 1,000 folders (C:\bench\albums\aNNNN\NN.mp3, which bench/run makes) listed into the index,
// beside a bare breadth-first walk of the same tree with FindFirstFileExW on as many threads,
// which only counts the files.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cwchar>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "areas.h"
#include "core/file_look.h"
#include "measure.h"
#include "platform/folder_walk.h"
#include "targets.h"

namespace sonvista::bench {
namespace {

// Has no trailing backslash: BareWalk adds one, and LookFigures passes the path as written.
constexpr const wchar_t* kTree = L"C:\\bench\\albums";

// The floor: the folders in a queue, `threads` threads listing them, the files counted.
std::size_t BareWalk(unsigned threads) {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::wstring> queue{std::wstring(kTree) + L"\\"};
    // Counts threads holding a folder whose subfolders are not yet queued; while any are, an empty
    // queue does not mean the walk is over.
    unsigned listing = 0;
    std::atomic<std::size_t> files{0};
    auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            // Waits for a folder to take or for no thread to be listing; if the queue is still
            // empty then, no more folders can appear and the thread leaves.
            changed.wait(lock, [&] { return !queue.empty() || listing == 0; });
            if (queue.empty()) break;
            const std::wstring folder = std::move(queue.front());
            queue.pop_front();
            ++listing;
            // The lock is dropped for the listing itself, so threads list folders in parallel and
            // lock only to take or queue folders.
            lock.unlock();
            std::vector<std::wstring> found;
            std::size_t count = 0;
            WIN32_FIND_DATAW data;
            const HANDLE search =
                FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
            if (search != INVALID_HANDLE_VALUE) {
                do {
                    const wchar_t* name = data.cFileName;
                    // Skips . and .. and counts files. Subfolders are collected for the queue,
                    // except reparse points, which are not followed.
                    if (name[0] == L'.' &&
                        (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0')))
                        continue;
                    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                        ++count;
                    else if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
                        found.push_back(folder + name + L"\\");
                } while (FindNextFileW(search, &data));
                FindClose(search);
            }
            files += count;
            lock.lock();
            --listing;
            for (std::wstring& f : found)
                queue.push_back(std::move(f));
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back(work);
    for (std::thread& t : pool)
        t.join();
    return files;
}

}  // namespace

void LookFigures(int runsWanted) {
    const int runs = runsWanted > 0 ? runsWanted : 5;
    const unsigned threads = FileLook::DefaultThreads();
    // Widens each wchar_t to a char16_t, both being 16-bit on Windows.
    const std::u16string tree(kTree, kTree + std::wcslen(kTree));
    auto walker = std::make_shared<win::DiskFolderWalker>();
    std::size_t bare = 0, found = 0, bytes = 0;
    BareWalk(threads);  // the system's caches warm for both
    // Case 0 is the bare walk and case 1 the look, run alternately. The look's time stops before
    // its index is read, and `found` and `bytes` keep the last run's values.
    const std::vector<Figures> figures = InTurn(runs, 2, [&](std::size_t k) {
        const double start = Now();
        if (k == 0) {
            bare = BareWalk(threads);
            return Now() - start;
        }
        const std::unique_ptr<FileIndex> index = LookForFiles({tree}, walker, {}, threads);
        const double took = Now() - start;
        found = index ? index->Files() : 0;
        bytes = index ? index->Bytes() : 0;
        return took;
    });
    std::printf(
        "\nFind missing files: the look through 100k files in 1,000 folders (%d runs in turn; "
        "floor: a bare FindFirstFileExW walk on %u threads)\n",
        runs, threads);
    // Valid only if the look and the walk both counted all 100,000 files.
    if (found != bare || found != 100'000)
        std::printf("  figure invalid: the look found %zu files, the walk %zu\n", found, bare);
    // A count of zero prints 0.0 rather than dividing by zero.
    std::printf("  index: %.1f bytes a file\n",
                found ? static_cast<double>(bytes) / static_cast<double>(found) : 0.0);
    Report("look", "every file listed into the index", figures[1], figures[0].median);
}

}  // namespace sonvista::bench
