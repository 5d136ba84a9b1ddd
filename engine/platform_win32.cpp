// Windows side of the platform interface: the Win32 calls the engine was laid
// out on, with wide paths in buffers of MAX_PATH (260) characters.

#include "platform.h"
#include "textconv.h"
#include "win32handle.h"

// windows.h first: the shell's headers build on it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::atomic<DebugSink> g_debugSink{nullptr};
std::atomic<bool> g_stdoutEcho{true};
std::mutex g_appDataMutex;
std::wstring g_appDataFolder; // set by tests only

// ReadFile and WriteFile move at most a DWORD at a time.
constexpr size_t kMaxIo = 1u << 30;

bool WriteAll(HANDLE handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD piece = DWORD(std::min(bytes.size(), kMaxIo));
        if (!::WriteFile(handle, bytes.data(), piece, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

bool PathFits(std::wstring_view path)
{
    return path.size() < MAX_PATH;
}

std::wstring SetAppDataFolder(std::wstring folder)
{
    const std::lock_guard lock(g_appDataMutex);
    return std::exchange(g_appDataFolder, std::move(folder));
}

std::wstring AppDataFolder()
{
    {
        const std::lock_guard lock(g_appDataMutex);
        if (!g_appDataFolder.empty())
            return g_appDataFolder;
    }
    // FALSE: the shell is not asked to create the folder.
    wchar_t folder[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, folder, CSIDL_APPDATA, FALSE))
        return {};
    return folder;
}

std::wstring ModuleFileName()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path cut short at the buffer's end is no path at all.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::wstring(path, length);
}

int32_t TickCount()
{
    return static_cast<int32_t>(::GetTickCount());
}

std::optional<uint64_t> AvailableMemoryBytes()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return uint64_t(status.ullAvailPhys);
}

void DebugOutput(std::string_view text)
{
    if (DebugSink sink = g_debugSink.load()) {
        sink(text);
        return;
    }
    ::OutputDebugStringA(std::string(text).c_str());
}

void SetDebugSink(DebugSink sink)
{
    g_debugSink.store(sink);
}

bool WriteStdout(std::string_view bytes)
{
    if (!g_stdoutEcho.load())
        return false;
    // A windowed program has no standard output: the handle is null and the
    // write fails at once.
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return false;
    return WriteAll(out, bytes);
}

void SetStdoutEcho(bool enabled)
{
    g_stdoutEcho.store(enabled);
}

std::optional<uint64_t> FreeBytes(const std::wstring &folder)
{
    ULARGE_INTEGER available = {};
    if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return uint64_t(available.QuadPart);
}

bool CreateFolder(const std::wstring &path)
{
    return ::CreateDirectoryW(path.c_str(), nullptr) != FALSE;
}

bool CopyFileReplacing(const std::wstring &from, const std::wstring &to)
{
    return ::CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

bool RemoveFile(const std::wstring &path)
{
    return ::DeleteFileW(path.c_str()) != FALSE;
}

bool FindFirstEntry(const std::wstring &path)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    ::FindClose(search);
    return true;
}

bool IsFolder(const std::wstring &path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FileKind KindOf(const std::wstring &path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileKind::Missing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileKind::Folder;
    return attributes & FILE_ATTRIBUTE_DEVICE ? FileKind::Special : FileKind::Regular;
}

bool CanOpenForReading(const std::wstring &path)
{
    // The sharing of a C runtime's fopen: a file that another program is
    // writing still counts as there.
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid();
}

bool IsRunnable(const std::wstring &path)
{
    return KindOf(path) == FileKind::Regular;
}

void RemoveFolderTree(const std::wstring &path)
{
    // The shell takes a list of paths, each NUL-terminated, ended by a second
    // NUL. Without FOF_ALLOWUNDO nothing goes to the recycle bin.
    std::wstring list = path;
    list.push_back(L'\0');
    SHFILEOPSTRUCTW operation = {};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.pTo = nullptr;
    operation.fFlags = FOF_NO_UI;
    ::SHFileOperationW(&operation);
}

std::optional<std::string> ReadWholeFile(const std::wstring &path)
{
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return std::nullopt;
    std::string bytes;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0)
        bytes.reserve(size_t(size.QuadPart));
    char piece[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), piece, sizeof piece, &got, nullptr))
            return std::nullopt;
        if (got == 0)
            return bytes;
        bytes.append(piece, got);
    }
}

bool WriteWholeFile(const std::wstring &path, std::string_view bytes)
{
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return false;
    const bool written = WriteAll(file.get(), bytes);
    return file.close() && written;
}

// The C runtime opens narrow paths in the ANSI code page, so this UTF-8 form
// only reaches files whose paths are plain ASCII. Code on Windows reads and
// writes through ReadWholeFile/WriteWholeFile and hands the bytes to the C
// library in memory instead (the engine's image code does).
std::string NarrowPath(const std::wstring &path)
{
    return ToUtf8(path);
}

std::vector<std::wstring> FolderEntries(const std::wstring &folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            names.emplace_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

namespace {

// The system's own words for an error, without the full stop and line end.
std::string SystemMessage(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring message = length && text ? std::wstring(text, length) : L"";
    if (text)
        ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L'.' || message.back() == L' '))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : ToUtf8(message);
}

} // namespace

std::string CopyFileWhole(const std::wstring &from, const std::wstring &part,
                          const std::wstring &to, bool &diskFull)
{
    diskFull = false;
    // A read-only target is never replaced, whatever the file system would allow.
    const DWORD attributes = ::GetFileAttributesW(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return SystemMessage(ERROR_ACCESS_DENIED);
    DWORD error = 0;
    if (!::CopyFileW(from.c_str(), part.c_str(), TRUE)) {
        error = ::GetLastError();
    } else {
        // On disk before it takes the target's name.
        Handle file(::CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid() || !::FlushFileBuffers(file.get()))
            error = ::GetLastError();
    }
    // A target open elsewhere refuses to be replaced, and stays as it was.
    if (!error && !::MoveFileExW(part.c_str(), to.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = ::GetLastError();
    if (error) {
        ::DeleteFileW(part.c_str());
        diskFull = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
        return SystemMessage(error);
    }
    return {};
}

namespace {

// Opened without sharing: nobody else can open it while it is held, and the
// system closes it, whatever ends the program.
class Win32OwnerLock final : public OwnerLock
{
public:
    explicit Win32OwnerLock(HANDLE file) : m_file(file) {}

    bool Append(std::string_view bytes) override
    {
        LARGE_INTEGER end{};
        return ::SetFilePointerEx(m_file.get(), end, nullptr, FILE_END) &&
               WriteAll(m_file.get(), bytes);
    }

    std::optional<std::string> ReadAll() override
    {
        LARGE_INTEGER start{};
        if (!::SetFilePointerEx(m_file.get(), start, nullptr, FILE_BEGIN))
            return std::nullopt;
        std::string bytes;
        char piece[4096];
        for (;;) {
            DWORD got = 0;
            if (!::ReadFile(m_file.get(), piece, sizeof piece, &got, nullptr))
                return std::nullopt;
            if (got == 0)
                return bytes;
            bytes.append(piece, got);
        }
    }

    // Gone as the handle closes: no moment in which another could open it.
    void Remove() override
    {
        FILE_DISPOSITION_INFO disposition = {};
        disposition.DeleteFile = TRUE;
        ::SetFileInformationByHandle(m_file.get(), FileDispositionInfo, &disposition,
                                     sizeof disposition);
    }

private:
    Handle m_file;
};

constexpr DWORD kLockAccess = GENERIC_READ | GENERIC_WRITE | DELETE;

} // namespace

std::unique_ptr<OwnerLock> CreateOwnerLock(const std::wstring &path, bool &existed)
{
    const HANDLE file = ::CreateFileW(path.c_str(), kLockAccess, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A file about to be deleted still takes its name.
        existed = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                  error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
        return nullptr;
    }
    existed = false;
    return std::make_unique<Win32OwnerLock>(file);
}

std::unique_ptr<OwnerLock> TakeOwnerLock(const std::wstring &path)
{
    const HANDLE file = ::CreateFileW(path.c_str(), kLockAccess, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::make_unique<Win32OwnerLock>(file);
}

std::unique_ptr<FolderLock> LockFolder(const std::wstring &, bool)
{
    // Creating a lock file without sharing takes and holds it in one step.
    return std::make_unique<FolderLock>();
}

std::wstring QuoteArgument(const std::wstring &argument)
{
    // cmd.exe and the programs it starts take a double-quoted argument
    // literally; no Windows path holds a double quote itself.
    return L"\"" + argument + L"\"";
}

} // namespace platform
