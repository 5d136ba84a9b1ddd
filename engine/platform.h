#pragma once

// The engine's only door to the operating system. platform_posix.cpp and
// platform_win32.cpp are the two sides; nothing else in the engine includes
// a system header.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

#ifdef _WIN32
inline constexpr wchar_t kSeparator = L'\\';
inline constexpr std::wstring_view kExeSuffix = L".exe";
inline constexpr std::wstring_view kScriptExtension = L".bat";
using PipeHandle = void *;
#else
inline constexpr wchar_t kSeparator = L'/';
inline constexpr std::wstring_view kExeSuffix = L"";
inline constexpr std::wstring_view kScriptExtension = L".sh";
using PipeHandle = intptr_t;
#endif
inline const PipeHandle kNoPipe = PipeHandle(-1);

// Whether the path can be handed to the file system: at most 259 characters
// on Windows, PATH_MAX bytes elsewhere.
bool PathFits(std::wstring_view path);

// The per-user data folder that holds the workspace: the roaming application
// data folder on Windows, $XDG_DATA_HOME (or ~/.local/share) elsewhere.
std::wstring AppDataFolder();
#ifdef _WIN32
// For tests, the folder that AppDataFolder gives in place of the user's (the
// shell's answer comes from the registry, which the whole Wine prefix or user
// shares); empty for the user's again. Returns the one it replaces.
std::wstring SetAppDataFolder(std::wstring folder);
#endif
// Full path of the running program file.
std::wstring ModuleFileName();
// Milliseconds of a monotonic clock, wrapped to a signed 32-bit number.
int32_t TickCount();
// Memory that programs may still take without the system swapping, in bytes;
// nothing when the system does not say.
std::optional<uint64_t> AvailableMemoryBytes();

// Where the engine's fixed diagnostic lines go: the debugger on Windows,
// standard error elsewhere. A sink may be installed (tests, the command line).
using DebugSink = void (*)(std::string_view text);
void DebugOutput(std::string_view text);
void SetDebugSink(DebugSink sink); // nullptr restores the default
// Writes to the program's own standard output; false when that fails.
bool WriteStdout(std::string_view bytes);
void SetStdoutEcho(bool enabled); // off: WriteStdout fails at once, as in a windowed program

// Bytes that may still be written into the folder's file system; nothing when it does not say.
std::optional<uint64_t> FreeBytes(const std::wstring &folder);

// Files. All paths are full paths; none of these report why they failed.
bool CreateFolder(const std::wstring &path);
// Copies a regular file; fails at once for anything else (a FIFO, a device, a socket).
bool CopyFileReplacing(const std::wstring &from, const std::wstring &to);
bool RemoveFile(const std::wstring &path);
bool FindFirstEntry(const std::wstring &path); // a file or folder of that name exists
bool IsFolder(const std::wstring &path);
// What a name leads to, links followed; looking never opens it, so never waits.
enum class FileKind { Missing, Regular, Folder, Special };
FileKind KindOf(const std::wstring &path);
// Opens without waiting, also where a FIFO or a device lies.
bool CanOpenForReading(const std::wstring &path);
// A regular file, links followed, that the system would start as a program: executable by
// this user on POSIX; any regular file on Windows.
bool IsRunnable(const std::wstring &path);
void RemoveFolderTree(const std::wstring &path); // silent, recursive, no recycle bin
std::optional<std::string> ReadWholeFile(const std::wstring &path);
bool WriteWholeFile(const std::wstring &path, std::string_view bytes);
// A path in the narrow form that C libraries (stb) open with.
std::string NarrowPath(const std::wstring &path);
// The names of every entry directly inside a folder; empty when it cannot be read.
std::vector<std::wstring> FolderEntries(const std::wstring &folder);
// Copies `from` to `part` (a new file beside `to`), puts it on disk and renames
// it over `to`: `to` is the old file or the whole new one, never a part of it,
// and `part` is gone afterwards. A `to` that is read-only stays as it is.
// Empty on success; otherwise the system's words for what stopped it, with
// `diskFull` set when that was a full disk or a file size limit.
std::string CopyFileWhole(const std::wstring &from, const std::wstring &part,
                          const std::wstring &to, bool &diskFull);

// A lock file that marks names in the workspace as a living run's: held (flock
// on POSIX, opened without sharing on Windows) for as long as the object lives,
// and let go by the system however the run ends.
class OwnerLock
{
public:
    virtual ~OwnerLock() = default; // lets go; the file stays unless removed
    // Notes in the file what else the run owns, for whoever clears it away.
    virtual bool Append(std::string_view bytes) = 0;
    virtual std::optional<std::string> ReadAll() = 0;
    // Removes the file, still holding it until the object goes.
    virtual void Remove() = 0;
};
// Creates the lock file, which must not exist yet, and holds it. nullptr when
// it cannot; `existed` tells whether another has the name.
std::unique_ptr<OwnerLock> CreateOwnerLock(const std::wstring &path, bool &existed);
// Holds an existing lock file whose owner has ended; nullptr while its owner
// lives or when there is no such file.
std::unique_ptr<OwnerLock> TakeOwnerLock(const std::wstring &path);
// Kept apart: runs taking their lock files (shared) and a program clearing
// dead runs away (exclusive). Where creating and holding a lock file is one
// step (Windows) there is nothing to keep apart, and this holds nothing.
class FolderLock
{
public:
    virtual ~FolderLock() = default;
};
std::unique_ptr<FolderLock> LockFolder(const std::wstring &folder, bool exclusive);

// The tool runner's script: its bytes for a command and the script's own path
// (on Windows it names them, and StartScript hands them over), and how a
// command line quotes one argument for the shell that runs it.
std::string ScriptText(const std::wstring &command, const std::wstring &scriptPath);
std::wstring QuoteArgument(const std::wstring &argument);

// Pipes between the runner and a tool. The runner's end never reaches a
// child; the other end reaches only the tool, through StartScript.
enum class PipeEnd { Read, Write };
bool MakePipe(PipeHandle &read, PipeHandle &write, PipeEnd runnersEnd);
void ClosePipe(PipeHandle &handle); // sets kNoPipe

enum class WaitResult { Ended, Output, TimedOut };

// One running tool, with everything it starts: a process group of its own on
// POSIX, a job object on Windows. Nothing of it outlives this object, nor the
// program: should the program die, the system (Windows) or a guard process
// waiting on a pipe from the program (POSIX) ends what is left.
class ToolProcess
{
public:
    // Ends whatever the tool left running, waiting only briefly.
    virtual ~ToolProcess() = default;
    // Ends the tool and all it started, and waits briefly for it to go.
    virtual void Terminate() = 0;
    // Returns as soon as the tool ends or has output to read, or after timeoutMs.
    virtual WaitResult Wait(int timeoutMs) = 0;
    // Reads what is there without waiting: bytes read, 0 at the end of output,
    // -1 when nothing is there now.
    virtual ptrdiff_t Read(char *buffer, size_t size) = 0;
    // Once the tool has ended, its exit status (128 + the signal's number for a tool a signal
    // ended); nothing where the system's way of running it does not pass the status on.
    virtual std::optional<int> ExitCode() { return std::nullopt; }
};

// The memory each process of a tool may write to (its data, not the address space it merely
// reserves, of which Chromium takes tens of GiB before it prints a page): a book whose pictures
// or markup need more fails instead of taking the machine's memory. 0 is no limit: tools built
// with a sanitizer map terabytes of shadow memory before they start.
#ifdef TARNWICK_SANITIZED
inline constexpr uint64_t kToolMemoryLimit = 0;
#else
inline constexpr uint64_t kToolMemoryLimit = uint64_t(2) << 30;
#endif

// Whether a tool's exit status says that the system ended it for the memory it took.
bool OutOfMemoryExit(int exitCode);

// Starts the script written for command with no window or terminal, under kToolMemoryLimit, its
// standard input from stdinRead and its standard output and error into
// stdoutWrite. Takes its own copy of stdoutRead. nullptr if the process
// cannot be started.
std::unique_ptr<ToolProcess> StartScript(const std::wstring &scriptPath,
                                         const std::wstring &command, PipeHandle stdinRead,
                                         PipeHandle stdoutRead, PipeHandle stdoutWrite);

} // namespace platform
