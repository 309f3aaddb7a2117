// On the slow drive (tests/slowdrive: every file call under it waits a set time, as a share's
// round trip does), 5,000 entries opened through the window (a drop) in 50 album folders
// (S:\albums\aNN\NN.mp3) and each in a folder of its own (S:\singles\sNNNNNN\1.mp3), beside
// floors measured in the same run:
//   the check floor: a bare program checks every file one by one on 64 threads;
//   the listing floor: a bare program lists every folder once on 64 threads, and reads the
//     playlist;
//   the window floor: the longest wait of a posted LVM_ENSUREVISIBLE in a bare owner-data
//     list of the same rows, while the bare checks run.
// And on a drive waking up (a call takes seconds), Escape, a drop and WM_CLOSE while the checks
// wait: the time from the post to the message handled. bench/run makes the drive's files.
#include <windows.h>

#include <commctrl.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "areas.h"
#include "floors.h"
#include "measure.h"
#include "support/generators.h"
#include "targets.h"
#include "window.h"

namespace sonvista::bench {

namespace {

constexpr std::size_t kEntries = 5000;
constexpr unsigned kFloorThreads = 64;

// The threads of this process now.
unsigned ThreadCount() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    unsigned count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

struct Waits {
    double scroll = 0;   // the longest posted scroll, until done
    double handled = 0;  // the longest message handled
};

// While `going`, posts LVM_ENSUREVISIBLE of a row far off to `list` and waits until the list
// has scrolled, dispatching what is queued and timing each message; then lets 20 ms pass, as a
// user would between two scrolls, calling `tick` meanwhile.
Waits ScrollWhile(HWND list, const std::function<bool()>& going,
                  const std::function<void()>& tick) {
    Waits waits;
    auto dispatch = [&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            const double t = Now();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            waits.handled = std::max(waits.handled, Now() - t);
        }
    };
    int row = 0;
    while (going()) {
        row = (row + 997) % static_cast<int>(kEntries);
        const double posted = Now();
        PostMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        for (;;) {
            dispatch();
            const auto top = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
            const auto page = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
            if (row >= top && row <= top + page) break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        }
        waits.scroll = std::max(waits.scroll, Now() - posted);
        const double until = Now() + 0.02;
        while (going() && Now() < until) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            dispatch();
            tick();
        }
    }
    return waits;
}

// Pumps for `seconds`.
void PumpFor(double seconds) {
    const double until = Now() + seconds;
    while (Now() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Pump();
    }
}

void SlowLayout(const std::string& drive, double ms, support::Layout layout) {
    const bool albums = layout == support::Layout::Albums;
    const auto entries = support::MakeEntries(layout, drive, kEntries);
    const std::wstring path =
        WriteText(std::string("C:\\bench\\slow-") + (albums ? "albums" : "singles") + ".m3u",
                  support::M3uText(entries));
    const auto locations = LocationsOf(entries);
    const auto folders = FoldersOf(entries);
    std::vector<double> listed, handled, scrolled, answered, imaged, floor, windowFloor;
    unsigned threads = 0;
    std::size_t rows = kEntries, found = kEntries, floorFound = kEntries;
    BareList owner(true);
    for (int r = 0; r < 3; ++r) {
        // The floor of this layout's last result.
        floor.push_back(Time(1, [&] {
                            if (albums) {
                                BareListings(folders, kFloorThreads);
                                BareRead(path);
                            } else {
                                floorFound =
                                    std::min(floorFound, BareChecks(locations, kFloorThreads));
                            }
                        }).median);
        // The window floor: a bare list scrolled while the bare checks run.
        owner.Show(entries);
        std::atomic<bool> done{false};
        std::thread checks([&] {
            BareChecks(locations, kFloorThreads);
            done = true;
        });
        windowFloor.push_back(ScrollWhile(
                                  owner.List(), [&] { return !done; }, [] {})
                                  .scroll);
        checks.join();
        owner.Hide();
        Pump();

        // The program.
        const double began = Now();
        listed.push_back(Drop(path));
        rows = std::min(rows, static_cast<std::size_t>(Window::Count()));
        double answer = 0, sampled = 0;
        const Waits waits = ScrollWhile(
            Window::List(), [] { return Window::Checking(); },
            [&] {
                const double now = Now();
                if (answer == 0 && Window::RowsChecked() >= kEntries) answer = now - began;
                if (now - sampled > 0.1) threads = std::max(threads, ThreadCount()), sampled = now;
            });
        const double end = Now() - began;
        answered.push_back(answer > 0 ? answer : end);
        imaged.push_back(end);
        handled.push_back(waits.handled);
        scrolled.push_back(waits.scroll);
        found = std::min(found, Window::Found());
    }
    std::printf(
        "%zu entries in %zu folders on a drive of %.1f ms a call (3 runs, up to %u "
        "threads in the process)\n",
        kEntries, folders.size(), ms, threads);
    if (rows != kEntries || found != kEntries || floorFound != kEntries)
        std::printf("  figure invalid: %zu rows listed, %zu files found, %zu by the floor\n", rows,
                    found, floorFound);
    Report("slow/listed", "every row listed (the drop handled)", Summary(listed));
    Report("slow/handled", "longest message handled", Summary(handled));
    Report("slow/scroll", "longest posted scroll, beside the window floor", Summary(scrolled),
           Summary(windowFloor).median);
    if (albums)
        Report("slow/albums", "last result, beside listing + reading", Summary(answered),
               Summary(floor).median);
    else
        Report("slow/singles", "last result, beside the check floor", Summary(answered),
               Summary(floor).median);
    Report("slow/last-image", "last image shown", Summary(imaged));
}

}  // namespace

void SlowFigures(const std::string& drive, double ms) {
    SlowLayout(drive, ms, support::Layout::Albums);
    SlowLayout(drive, ms, support::Layout::Singles);
}

void WakeFigures(const std::string& drive, double ms) {
    const auto entries = support::MakeEntries(support::Layout::Albums, drive, kEntries);
    const std::wstring path = WriteText("C:\\bench\\slow-wake.m3u", support::M3uText(entries));
    const std::wstring small =
        WriteText("C:\\bench\\list-small.m3u",
                  support::M3uText(support::MakeEntries(support::Layout::Files, "C:\\bench", 10)));
    // Each time the checks have been waiting for a while first.
    auto slowLoad = [&] {
        Drop(path);
        PumpFor(0.3);
        return Window::Checking();
    };
    std::vector<double> escape, drop;
    bool waiting = true;
    for (int r = 0; r < 3; ++r) {
        waiting = slowLoad() && waiting;
        escape.push_back(Key(VK_ESCAPE));
        waiting = slowLoad() && waiting;
        drop.push_back(Drop(small));
    }
    waiting = slowLoad() && waiting;
    const double close = Close();
    std::printf(
        "A drive waking up, %.0f ms a call: during the checks of %zu entries (3 runs; "
        "from the post to the message handled)\n",
        ms, kEntries);
    if (!waiting) std::printf("  figure invalid: the checks were over before the message\n");
    Report("wake/escape", "Escape in the list", Summary(escape));
    Report("wake/drop", "another playlist dropped", Summary(drop));
    Report("wake/close", "WM_CLOSE, until the window is gone", close);
}

}  // namespace sonvista::bench
