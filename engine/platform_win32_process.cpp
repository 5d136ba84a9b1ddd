// Windows side of the platform interface: pipes and the tools' processes.

#include "platform.h"
#include "textconv.h"
#include "win32handle.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <windows.h>

namespace platform {

bool MakePipe(PipeHandle &read, PipeHandle &write, PipeEnd runnersEnd)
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
    // A pipe whose own end could not be kept from the tool still works; the
    // caller reports it.
    return ::SetHandleInformation(runnersEnd == PipeEnd::Read ? readEnd : writeEnd,
                                  HANDLE_FLAG_INHERIT, 0) != 0;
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
// The thread shares this state with the process object and may outlive it:
// it ends by itself once the pipe breaks, which is when the last process
// holding its other end has gone.
struct OutputReader
{
    explicit OutputReader(HANDLE pipe)
        : pipe(pipe), ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          done(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {}

    Handle pipe;
    Handle ready; // set while output or the end waits to be taken
    Handle done;  // set once the thread has seen the end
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
            if (self->ended) {
                ::SetEvent(self->done.get());
                return;
            }
        }
    }
};

class Win32ToolProcess final : public ToolProcess
{
public:
    Win32ToolProcess(HANDLE process, HANDLE job, HANDLE output) : m_process(process), m_job(job)
    {
        if (output == nullptr)
            return;
        m_reader = std::make_shared<OutputReader>(output);
        if (!m_reader->ready.valid() || !m_reader->done.valid()) {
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
        // Closing the job ends whatever the tool left running in it.
        if (!m_job.valid())
            ::TerminateProcess(m_process.get(), 1);
        m_job.close();
        if (!m_thread.joinable())
            return;
        // The pipe breaks as the last of them goes. A reader that does not
        // see it (a process outside the job holds the pipe) is left to end
        // on its own.
        if (::WaitForSingleObject(m_reader->done.get(), kGraceMs) == WAIT_OBJECT_0)
            m_thread.join();
        else
            m_thread.detach();
    }

    void Terminate() override
    {
        if (m_job.valid())
            ::TerminateJobObject(m_job.get(), 1);
        else
            ::TerminateProcess(m_process.get(), 1);
        ::WaitForSingleObject(m_process.get(), kGraceMs);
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
    static constexpr DWORD kGraceMs = 2000;

    bool ProcessEnded() const { return ::WaitForSingleObject(m_process.get(), 0) == WAIT_OBJECT_0; }

    Handle m_process;
    Handle m_job; // none where the system refused one
    std::shared_ptr<OutputReader> m_reader;
    std::thread m_thread;
};

} // namespace

namespace {

// cmd.exe reads a script's lines through the console's code page, which knows
// only part of what a path may hold (a profile named in another script). The
// command and the script's own path reach it in its environment instead, kept
// in UTF-16 all the way, and the script names them.
constexpr wchar_t kCommandVariable[] = L"TARNWICK_COMMAND";
constexpr wchar_t kScriptVariable[] = L"TARNWICK_SCRIPT";

// This program's environment with the two variables set, sorted as Windows
// wants an environment block.
std::vector<wchar_t> ScriptEnvironment(const std::wstring &command, const std::wstring &scriptPath)
{
    const auto named = [](const std::wstring &entry, const wchar_t *name) {
        const size_t length = std::wcslen(name);
        return entry.size() > length && entry[length] == L'=' &&
               ::_wcsnicmp(entry.c_str(), name, length) == 0;
    };
    std::vector<std::wstring> entries;
    if (wchar_t *own = ::GetEnvironmentStringsW()) {
        for (const wchar_t *entry = own; *entry; entry += std::wcslen(entry) + 1) {
            if (!named(entry, kCommandVariable) && !named(entry, kScriptVariable))
                entries.emplace_back(entry);
        }
        ::FreeEnvironmentStringsW(own);
    }
    entries.push_back(std::wstring(kCommandVariable) + L"=" + command);
    entries.push_back(std::wstring(kScriptVariable) + L"=" + scriptPath);
    std::sort(entries.begin(), entries.end(), [](const std::wstring &a, const std::wstring &b) {
        return ::_wcsicmp(a.c_str(), b.c_str()) < 0;
    });
    std::vector<wchar_t> block;
    for (const std::wstring &entry : entries)
        block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    block.push_back(L'\0');
    return block;
}

} // namespace

std::string ScriptText(const std::wstring &, const std::wstring &)
{
    // Line ends are CR LF, with none after the last line.
    const std::string command = ToUtf8(kCommandVariable);
    const std::string script = ToUtf8(kScriptVariable);
    std::string text = "chcp ";
    text.append(std::to_string(::GetACP()))
        .append("\r\n\r\n%")
        .append(command)
        .append("%\r\n\r\ndel \"%")
        .append(script)
        .append("%\"");
    return text;
}

bool OutOfMemoryExit(int)
{
    return false; // the script's status does not reach the runner here
}

std::unique_ptr<ToolProcess> StartScript(const std::wstring &scriptPath,
                                         const std::wstring &command, PipeHandle stdinRead,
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
    std::vector<wchar_t> environment = ScriptEnvironment(command, scriptPath);
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT,
                          environment.data(), nullptr, &startup, &started)) {
        if (output)
            ::CloseHandle(output);
        return nullptr;
    }
    // In a job of its own before it runs, so that all it starts is in there
    // too; the job ends them all when its last handle closes, also when the
    // program itself is ended.
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (kToolMemoryLimit) {
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        limits.ProcessMemoryLimit = SIZE_T(kToolMemoryLimit);
    }
    if (job && (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                           sizeof limits) ||
                !::AssignProcessToJobObject(job, started.hProcess))) {
        ::CloseHandle(job);
        job = nullptr;
    }
    ::ResumeThread(started.hThread);
    ::CloseHandle(started.hThread);
    return std::make_unique<Win32ToolProcess>(started.hProcess, job, output);
}

} // namespace platform
