// End-to-end driver: runs inside the Wine virtual desktop, starts Sonvista.exe (TARGET_EXE) for
// each scenario named on its command line, drives it with real input and checks it through its
// windows and the clipboard. Prints PASS/FAIL lines and "N passed, N failed", and writes 0 or 1
// to the file named by DRIVER_RESULT.
#include "harness.h"
#include "scenarios.h"

#include <cstdio>
#include <cstring>

namespace {

struct Scenario {
    const char* name;
    void (*run)();
};

const Scenario kScenarios[] = {
#define E2E_SCENARIO(name, function, groups) {name, e2e::function},
#include "scenario_list.h"
#undef E2E_SCENARIO
};

// Files every scenario may rely on: C:\test\a.mp3, b.mp3, B2.MP3 and song.txt.
bool WriteCommonFixtures() {
    CreateDirectoryA("C:\\test", nullptr);
    bool ok = true;
    for (const char* name : {"a.mp3", "b.mp3", "B2.MP3", "song.txt"}) {
        ok = e2e::WriteBytes(std::string("C:\\test\\") + name, "not really audio\r\n") && ok;
    }
    return ok;
}

void WriteResult(int code) {
    const std::string path = e2e::Env("DRIVER_RESULT");
    if (path.empty()) return;
    e2e::WriteBytes(path, std::to_string(code) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
    e2e::DriverWindow();
    e2e::BeginScenario("fixtures");
    e2e::Check(WriteCommonFixtures(), "files in C:\\test written");
    for (int i = 1; i < argc; ++i) {
        const Scenario* found = nullptr;
        for (const Scenario& s : kScenarios) {
            if (std::strcmp(s.name, argv[i]) == 0) found = &s;
        }
        if (found) {
            found->run();
        } else {
            e2e::BeginScenario(argv[i]);
            e2e::Check(false, "known scenario");
        }
    }
    std::printf("%d passed, %d failed\n", e2e::PassedCount(), e2e::FailedCount());
    std::fflush(stdout);
    const int code = e2e::FailedCount() == 0 && e2e::PassedCount() > 0 ? 0 : 1;
    WriteResult(code);
    return code;
}
