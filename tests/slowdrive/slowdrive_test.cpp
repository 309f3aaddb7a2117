// Checks, under Wine with slowdrive.so preloaded, that the file tests Sonvista makes wait on the
// slow drive and not on an ordinary folder, and that waits in several threads overlap.
// slowdrive_test.sh maps the drive and starts this; it passes the drive's folder (holding
// a.txt and sub\b.txt) and the wait per call in milliseconds. This is no benchmark: the margins
// are wide, the point is that the wait applies where it should and only there.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int failures = 0;

void Check(bool ok, const char* what, double ms) {
    std::printf("%s %s (%.1f ms)\n", ok ? "ok  " : "FAIL", what, ms);
    if (!ok) failures++;
}

double MsOf(const std::function<bool()>& call, bool* succeeded) {
    const auto start = Clock::now();
    *succeeded = call();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The fastest of three calls, each of which must give the expected answer.
double Fastest(const std::function<bool()>& call, bool expected, bool* answered) {
    double best = 1e9;
    *answered = true;
    for (int i = 0; i < 3; i++) {
        bool result = false;
        const double ms = MsOf(call, &result);
        if (result != expected) *answered = false;
        if (ms < best) best = ms;
    }
    return best;
}

bool Attributes(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != 0;
}

bool Find(const std::wstring& pattern) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

bool Open(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool MakeFile(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: slowdrive_test SLOW-FOLDER WAIT-MS\n");
        return 2;
    }
    const std::wstring slow = argv[1];
    const double wait = std::wcstod(argv[2], nullptr);

    // The ordinary folder: one of the same shape on C:.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring plain = std::wstring(temp) + L"sonvista-slowdrive-" +
                               std::to_wstring(GetCurrentProcessId()) + L"\\";
    if (!CreateDirectoryW(plain.c_str(), nullptr) ||
        !CreateDirectoryW((plain + L"sub").c_str(), nullptr) || !MakeFile(plain + L"a.txt") ||
        !MakeFile(plain + L"sub\\b.txt")) {
        std::fprintf(stderr, "cannot make the ordinary folder\n");
        return 2;
    }

    struct Case {
        const char* name;
        std::function<bool(const std::wstring&)> call;
        const wchar_t* path;
        bool present;
    };
    const Case cases[] = {
        {"GetFileAttributesExW on a file", Attributes, L"a.txt", true},
        {"GetFileAttributesExW on a missing file", Attributes, L"missing.txt", false},
        {"FindFirstFileW on a folder's entries", Find, L"sub\\*", true},
        {"CreateFileW opening a file", Open, L"a.txt", true},
    };
    for (const Case& c : cases) {
        bool answered = false;
        const double onSlow = Fastest([&] { return c.call(slow + c.path); }, c.present, &answered);
        Check(answered && onSlow >= wait * 0.95,
              (std::string(c.name) + ": waits on the slow drive").c_str(), onSlow);
        const double onPlain =
            Fastest([&] { return c.call(plain + c.path); }, c.present, &answered);
        Check(answered && onPlain < wait / 2,
              (std::string(c.name) + ": does not wait on C:").c_str(), onPlain);
    }

    // Sixteen threads testing at once wait side by side, as a share's round trips overlap:
    // together little longer than one of them alone.
    bool single = false;
    const double alone = Fastest([&] { return Attributes(slow + L"a.txt"); }, true, &single);
    constexpr int kThreads = 16;
    std::vector<std::thread> threads;
    std::vector<char> answers(kThreads, 0);
    const auto start = Clock::now();
    for (int i = 0; i < kThreads; i++)
        threads.emplace_back([&, i] { answers[i] = Attributes(slow + L"a.txt"); });
    for (std::thread& t : threads) t.join();
    const double together = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    bool all = single;
    for (char a : answers) all = all && a;
    Check(all && together < alone * 4,
          "16 threads' GetFileAttributesExW on the slow drive overlap", together);

    DeleteFileW((plain + L"sub\\b.txt").c_str());
    DeleteFileW((plain + L"a.txt").c_str());
    RemoveDirectoryW((plain + L"sub").c_str());
    RemoveDirectoryW(plain.c_str());
    return failures == 0 ? 0 : 1;
}
