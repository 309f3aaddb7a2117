// A folder of its own under the temporary path for one test, removed with everything in it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace sonvista::win::test {

class TempFolder {
  public:
    explicit TempFolder(const char* name) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        path_ =
            std::string(temp) + "sonvista-" + name + "-" + std::to_string(GetCurrentProcessId());
        Remove();
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TempFolder() { Remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

    // A file in the folder whose name is not ANSI text.
    std::wstring operator/(const std::wstring& name) const { return Wide(path_) + L"\\" + name; }

    // An ANSI path as the wide calls take it.
    static std::wstring Wide(const std::string& path) {
        const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(n), L'\0');
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
        wide.pop_back();
        return wide;
    }
    // The \\?\ form, which reaches past MAX_PATH.
    static std::wstring Long(const std::string& path) { return L"\\\\?\\" + Wide(path); }

  private:
    void Remove() {
        std::error_code ignored;
        std::filesystem::remove_all(Long(path_), ignored);
    }
    std::string path_;
};

// A wide text as the program's UTF-16 texts hold it.
inline std::u16string U16(const std::wstring& wide) {
    return std::u16string(wide.begin(), wide.end());
}

// Creates (or replaces) a file holding `contents`; false if it cannot.
inline bool WriteFileAt(const std::wstring& path, const std::string& contents) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok =
        WriteFile(h, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == contents.size();
}

inline bool WriteFileAt(const std::string& path, const std::string& contents) {
    return WriteFileAt(TempFolder::Long(path), contents);
}

}  // namespace sonvista::win::test
