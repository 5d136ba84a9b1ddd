// Windows side of the platform interface: the Win32 calls the engine was laid
// out on, with wide paths in buffers of MAX_PATH (260) characters.

#include "platform.h"
#include "textconv.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {

std::atomic<DebugSink> g_debugSink{nullptr};
std::atomic<bool> g_stdoutEcho{true};

// ReadFile and WriteFile move at most a DWORD at a time.
constexpr size_t kMaxIo = 1u << 30;

class Handle
{
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle()
    {
        if (valid())
            ::CloseHandle(m_handle);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    bool valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    bool close()
    {
        const bool closed = valid() && ::CloseHandle(m_handle);
        m_handle = nullptr;
        return closed;
    }

private:
    HANDLE m_handle;
};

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

std::wstring AppDataFolder()
{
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

bool CanOpenForReading(const std::wstring &path)
{
    // The sharing of a C runtime's fopen: a file that another program is
    // writing still counts as there.
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid();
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

std::wstring QuoteArgument(const std::wstring &argument)
{
    // cmd.exe and the programs it starts take a double-quoted argument
    // literally; no Windows path holds a double quote itself.
    return L"\"" + argument + L"\"";
}

std::string ScriptText(const std::wstring &command, const std::wstring &scriptPath)
{
    // Written as a UTF-8 text stream would write it: no byte-order mark and
    // every line feed as CR LF, the command's own included. No line end after
    // the last line.
    std::string text = "chcp " + std::to_string(::GetACP()) + "\n\n" + ToUtf8(command) +
                       "\n\ndel \"" + ToUtf8(scriptPath) + "\"";
    std::string crlf;
    crlf.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

bool MakePipe(PipeHandle &read, PipeHandle &write)
{
    SECURITY_ATTRIBUTES inheritable = {};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        return false;
    read = readEnd;
    write = writeEnd;
    return true;
}

bool KeepFromChild(PipeHandle handle)
{
    return handle != kNoPipe && ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
}

void ClosePipe(PipeHandle &handle)
{
    if (handle != kNoPipe) {
        ::CloseHandle(handle);
        handle = kNoPipe;
    }
}

namespace {

// Anonymous pipes cannot be waited on, so a thread of its own reads the
// tool's output as it comes and wakes the waiting runner through an event.
// The thread shares this state with the process object and keeps it alive
// past it: after a stop request the tool may hold the pipe open for as long
// as it runs, and the thread ends by itself once the pipe breaks.
struct OutputReader
{
    explicit OutputReader(HANDLE pipe)
        : pipe(pipe), ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }

    Handle pipe;
    Handle ready; // set while output or the end waits to be taken
    std::mutex mutex;
    std::string queued;
    bool ended = false; // the pipe broke: nothing more comes

    static void Run(std::shared_ptr<OutputReader> self)
    {
        char piece[4096];
        for (;;) {
            DWORD got = 0;
            const bool ok = ::ReadFile(self->pipe.get(), piece, sizeof piece, &got, nullptr);
            std::lock_guard guard(self->mutex);
            if (ok)
                self->queued.append(piece, got);
            else
                self->ended = true;
            if (!self->queued.empty() || self->ended)
                ::SetEvent(self->ready.get());
            if (self->ended)
                return;
        }
    }
};

class Win32ToolProcess final : public ToolProcess
{
public:
    Win32ToolProcess(HANDLE process, HANDLE output) : m_process(process)
    {
        if (output == nullptr)
            return;
        m_reader = std::make_shared<OutputReader>(output);
        if (!m_reader->ready.valid()) {
            m_reader.reset();
            return;
        }
        try {
            m_thread = std::thread(&OutputReader::Run, m_reader);
        } catch (const std::system_error &) {
            // Without a reader the tool's output is not passed on, but it is
            // still watched until it ends.
            m_reader.reset();
        }
    }

    ~Win32ToolProcess() override
    {
        if (!m_thread.joinable())
            return;
        bool ended = false;
        {
            std::lock_guard guard(m_reader->mutex);
            ended = m_reader->ended;
        }
        // A reader that saw the end is about to return; one that did not is
        // blocked on a tool that runs on, and is left to finish on its own.
        if (ended)
            m_thread.join();
        else
            m_thread.detach();
    }

    WaitResult Wait(int timeoutMs) override
    {
        HANDLE objects[2] = {m_process.get(), m_reader ? m_reader->ready.get() : nullptr};
        const DWORD count = m_reader ? 2 : 1;
        // The process comes first: when both are signalled, the end wins, and
        // the runner drains what is left.
        const DWORD woke =
            ::WaitForMultipleObjects(count, objects, FALSE, DWORD(std::max(timeoutMs, 0)));
        if (woke == WAIT_OBJECT_0)
            return WaitResult::Ended;
        if (woke == WAIT_OBJECT_0 + 1)
            return WaitResult::Output;
        return WaitResult::TimedOut;
    }

    ptrdiff_t Read(char *buffer, size_t size) override
    {
        if (!m_reader)
            return 0;
        std::unique_lock guard(m_reader->mutex);
        if (m_reader->queued.empty() && !m_reader->ended && ProcessEnded()) {
            // The tool has ended but the reader may not have fetched its last
            // bytes yet. They are in the pipe already, so this wait is only as
            // long as the reader needs; the limit covers a process started by
            // the tool that keeps the pipe open after it.
            ::ResetEvent(m_reader->ready.get());
            guard.unlock();
            ::WaitForSingleObject(m_reader->ready.get(), kCatchUpMs);
            guard.lock();
        }
        if (!m_reader->queued.empty()) {
            const size_t taken = std::min(size, m_reader->queued.size());
            std::copy_n(m_reader->queued.data(), taken, buffer);
            m_reader->queued.erase(0, taken);
            if (m_reader->queued.empty() && !m_reader->ended)
                ::ResetEvent(m_reader->ready.get());
            return ptrdiff_t(taken);
        }
        if (m_reader->ended) {
            // Once said, the end no longer wakes the runner.
            ::ResetEvent(m_reader->ready.get());
            return 0;
        }
        ::ResetEvent(m_reader->ready.get());
        return -1;
    }

private:
    static constexpr DWORD kCatchUpMs = 250;

    bool ProcessEnded() const { return ::WaitForSingleObject(m_process.get(), 0) == WAIT_OBJECT_0; }

    Handle m_process;
    std::shared_ptr<OutputReader> m_reader;
    std::thread m_thread;
};

} // namespace

std::unique_ptr<ToolProcess> StartScript(const std::wstring &scriptPath, PipeHandle stdinRead,
                                         PipeHandle stdoutRead, PipeHandle stdoutWrite)
{
    if (scriptPath.empty())
        return nullptr;

    // The runner's own copy of the read end; the tool must not inherit it.
    HANDLE output = nullptr;
    if (stdoutRead != kNoPipe &&
        !::DuplicateHandle(::GetCurrentProcess(), stdoutRead, ::GetCurrentProcess(), &output, 0,
                           FALSE, DUPLICATE_SAME_ACCESS))
        return nullptr;

    // The system may write into the command line, so it gets a buffer of its own.
    const std::wstring quoted = L"\"" + scriptPath + L"\"";
    std::vector<wchar_t> commandLine(quoted.begin(), quoted.end());
    commandLine.push_back(L'\0');

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = stdinRead;
    startup.hStdOutput = stdoutWrite;
    startup.hStdError = stdoutWrite;
    PROCESS_INFORMATION started = {};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &started)) {
        if (output)
            ::CloseHandle(output);
        return nullptr;
    }
    ::CloseHandle(started.hThread);
    return std::make_unique<Win32ToolProcess>(started.hProcess, output);
}

} // namespace platform
