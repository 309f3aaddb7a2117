// What the row commands hand to the shell, and what they refuse: checked here without starting
// anything (every case is refused before the shell is asked).
#include <gtest/gtest.h>

#include <string>

#include "platform/shell_actions.h"
#include "win/temp_folder.h"

namespace sonvista::win {
namespace {

TEST(ShellActions, OnlyFullPathsTheChecksMayLookAtAreTouched) {
    struct Case {
        const wchar_t* path;
        bool local;    // from a playlist on this machine
        bool network;  // from a playlist on the network
    };
    const Case cases[] = {
        {L"C:\\music\\a.mp3", true, true},
        {L"\\\\server\\share\\a.mp3", false, true},
        {L"\\\\?\\C:\\music\\a.mp3", false, false},
        {L"\\\\?\\UNC\\server\\share\\a.mp3", false, false},
        {L"\\\\.\\COM1", false, false},
        {L"C:\\music\\a.txt:hidden.exe", false, false},  // a stream of a file
        {L"music\\a.mp3", false, false},
        {L"C:music\\a.mp3", false, false},
        {L"C:\\music\\*.mp3", false, false},
        {L"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MayTouch(c.path, false), c.local) << "case " << &c - cases;
        EXPECT_EQ(MayTouch(c.path, true), c.network) << "case " << &c - cases;
    }
}

TEST(ShellActions, ProgramsScriptsAndShortcutsAreDangerousWhateverTheirCase) {
    struct Case {
        const wchar_t* path;
        bool dangerous;
    };
    const Case cases[] = {
        {L"C:\\a\\setup.exe", true},    {L"C:\\a\\SETUP.EXE", true},
        {L"C:\\a\\run.bat", true},      {L"C:\\a\\run.cmd", true},
        {L"C:\\a\\link.lnk", true},     {L"C:\\a\\site.url", true},
        {L"C:\\a\\script.vbs", true},   {L"C:\\a\\script.js", true},
        {L"C:\\a\\page.hta", true},     {L"C:\\a\\setup.msi", true},
        {L"C:\\a\\song.mp3.exe", true}, {L"C:\\a\\song.mp3", false},
        {L"C:\\a\\notes.txt", false},   {L"C:\\dir.exe\\song.mp3", false},
        {L"C:\\a\\README", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDangerousType(c.path), c.dangerous) << "case " << &c - cases;
}

// Nothing here reaches the shell: a program under a document's name, a type no program opens,
// a file that is not there, a folder.
TEST(ShellActions, OpenRefusesBeforeAskingTheShell) {
    const test::TempFolder folder("shell-actions");
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring disguised = folder / std::wstring(L"song.mp3");
    ASSERT_TRUE(CopyFileW(self, disguised.c_str(), FALSE));
    const std::wstring unknown = folder / std::wstring(L"data.svzzz");
    HANDLE file = CreateFileW(unknown.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_EQ(OpenFile(nullptr, disguised, false), OpenResult::Dangerous);
    EXPECT_EQ(OpenFile(nullptr, unknown, false), OpenResult::NoProgram);
    EXPECT_EQ(OpenFile(nullptr, folder / std::wstring(L"gone.mp3"), false), OpenResult::NotAllowed);
    EXPECT_EQ(OpenFile(nullptr, folder / std::wstring(L""), false), OpenResult::NotAllowed);
}

}  // namespace
}  // namespace sonvista::win
