// POSIX side of the platform interface (Linux first): paths, files and locks.
// The tools' processes are in platform_posix_process.cpp.

#include "platform.h"
#include "textconv.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::atomic<DebugSink> g_debugSink{nullptr};
std::atomic<bool> g_stdoutEcho{true};

// File names on Linux are bytes; they are kept byte for byte, UTF-8 or not (WidePath).
fs::path Native(const std::wstring &path)
{
    return fs::path(PathBytes(path));
}

std::string HomeFolder()
{
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd *entry = getpwuid(getuid()))
        return entry->pw_dir;
    return {};
}

} // namespace

bool PathFits(std::wstring_view path)
{
    return PathBytes(path).size() < PATH_MAX;
}

std::wstring AppDataFolder()
{
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return WidePath(data);
    const std::string home = HomeFolder();
    if (home.empty())
        return {};
    return WidePath(home + "/.local/share");
}

std::wstring ModuleFileName()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::wstring() : WidePath(self.string());
}

int32_t TickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

std::optional<uint64_t> AvailableMemoryBytes()
{
    // Linux counts the page cache that it can give back; the free pages alone
    // would be far too few on a machine that has run for a while.
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);) {
        unsigned long long kilobytes = 0;
        if (std::sscanf(line.c_str(), "MemAvailable: %llu kB", &kilobytes) == 1)
            return uint64_t(kilobytes) * 1024u;
    }
#ifdef _SC_AVPHYS_PAGES
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return uint64_t(pages) * uint64_t(pageSize);
#endif
    return std::nullopt;
}

void DebugOutput(std::string_view text)
{
    if (DebugSink sink = g_debugSink.load()) {
        sink(text);
        return;
    }
    // One write per piece keeps lines of different threads apart.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

void SetDebugSink(DebugSink sink)
{
    g_debugSink.store(sink);
}

bool WriteStdout(std::string_view bytes)
{
    if (!g_stdoutEcho.load())
        return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

void SetStdoutEcho(bool enabled)
{
    g_stdoutEcho.store(enabled);
}

std::optional<uint64_t> FreeBytes(const std::wstring &folder)
{
    struct statvfs info
    {
    };
    if (::statvfs(PathBytes(folder).c_str(), &info) != 0)
        return std::nullopt;
    return uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
}

bool CreateFolder(const std::wstring &path)
{
    // ~/.local/share need not exist yet for a new user; its parents are made too.
    std::error_code error;
    return fs::create_directories(Native(path), error);
}

namespace {

int CopyBytes(int in, int out);

// Opens a file for reading only if it is a regular one: opened without waiting (a FIFO
// would wait for a writer), its type checked, then read as usual. -1 otherwise.
int OpenRegularFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

bool CopyFileReplacing(const std::wstring &from, const std::wstring &to)
{
    const int in = OpenRegularFile(PathBytes(from));
    if (in < 0)
        return false;
    const int out = ::open(PathBytes(to).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool copied = out >= 0 && CopyBytes(in, out) == 0;
    if (out >= 0 && ::close(out) != 0)
        copied = false;
    ::close(in);
    return copied;
}

bool RemoveFile(const std::wstring &path)
{
    return ::unlink(PathBytes(path).c_str()) == 0;
}

bool FindFirstEntry(const std::wstring &path)
{
    struct stat info
    {
    };
    return ::lstat(PathBytes(path).c_str(), &info) == 0;
}

bool IsFolder(const std::wstring &path)
{
    struct stat info
    {
    };
    return ::stat(PathBytes(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FileKind KindOf(const std::wstring &path)
{
    struct stat info
    {
    };
    if (::stat(PathBytes(path).c_str(), &info) != 0)
        return FileKind::Missing;
    return S_ISREG(info.st_mode)   ? FileKind::Regular
           : S_ISDIR(info.st_mode) ? FileKind::Folder
                                   : FileKind::Special;
}

bool CanOpenForReading(const std::wstring &path)
{
    const int fd = ::open(PathBytes(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool IsRunnable(const std::wstring &path)
{
    return KindOf(path) == FileKind::Regular && ::access(PathBytes(path).c_str(), X_OK) == 0;
}

void RemoveFolderTree(const std::wstring &path)
{
    std::error_code error;
    fs::remove_all(Native(path), error);
}

std::optional<std::string> ReadWholeFile(const std::wstring &path)
{
    std::ifstream in(Native(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool WriteWholeFile(const std::wstring &path, std::string_view bytes)
{
    std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    return !out.fail();
}

std::string NarrowPath(const std::wstring &path)
{
    return PathBytes(path);
}

std::vector<std::wstring> FolderEntries(const std::wstring &folder)
{
    std::vector<std::wstring> names;
    std::error_code error;
    for (fs::directory_iterator it(Native(folder), error), end; !error && it != end;
         it.increment(error))
        names.push_back(WidePath(it->path().filename().string()));
    return names;
}

namespace {

bool WriteAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// The bytes of `in` into `out`; 0 or the errno of the failure.
int CopyBytes(int in, int out)
{
    std::vector<char> buffer(1u << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        if (!WriteAll(out, buffer.data(), size_t(got)))
            return errno ? errno : EIO;
    }
}

} // namespace

std::string CopyFileWhole(const std::wstring &from, const std::wstring &part,
                          const std::wstring &to, bool &diskFull)
{
    const std::string source = PathBytes(from);
    const std::string temporary = PathBytes(part);
    const std::string target = PathBytes(to);
    diskFull = false;

    // A rename would replace a read-only file as well; a copy never could.
    struct stat old
    {
    };
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && ::access(target.c_str(), W_OK) != 0)
        return std::strerror(errno);

    const int in = OpenRegularFile(source);
    if (in < 0)
        return "cannot read " + source + ": " + std::strerror(errno);
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return std::strerror(error);
    }
    // A replaced PDF keeps its permissions, as it would if written over.
    int error = replacing ? (::fchmod(out, old.st_mode & 07777) == 0 ? 0 : errno) : 0;
    if (!error)
        error = CopyBytes(in, out);
    ::close(in);
    // On disk before the rename, so that a power cut cannot leave the new
    // name on an empty file.
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        diskFull = error == ENOSPC || error == EDQUOT || error == EFBIG;
        return std::strerror(error);
    }
    const std::string folder = fs::path(target).parent_path().string();
    if (const int directory =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return {};
}

namespace {

class PosixOwnerLock final : public OwnerLock
{
public:
    PosixOwnerLock(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    ~PosixOwnerLock() override { ::close(m_fd); }

    bool Append(std::string_view bytes) override
    {
        return ::lseek(m_fd, 0, SEEK_END) >= 0 && WriteAll(m_fd, bytes.data(), bytes.size());
    }

    std::optional<std::string> ReadAll() override
    {
        std::string bytes;
        char piece[4096];
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(m_fd, piece, sizeof piece, at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return std::nullopt;
            if (got == 0)
                return bytes;
            bytes.append(piece, size_t(got));
            at += got;
        }
    }

    // Unlinked while still held: whoever opened it a moment before finds,
    // once it has the lock, that the name no longer leads to this file.
    void Remove() override { ::unlink(m_path.c_str()); }

private:
    int m_fd;
    std::string m_path;
};

int Flock(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

class PosixFolderLock final : public FolderLock
{
public:
    explicit PosixFolderLock(int fd) : m_fd(fd) {}
    ~PosixFolderLock() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd;
};

} // namespace

std::unique_ptr<OwnerLock> CreateOwnerLock(const std::wstring &path, bool &existed)
{
    const std::string name = PathBytes(path);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    existed = fd < 0 && errno == EEXIST;
    if (fd < 0)
        return nullptr;
    // Nobody else can hold a file this new; the wait is at most a cleaner's
    // look at it (LockFolder keeps even that away).
    if (Flock(fd, LOCK_EX) != 0) {
        ::unlink(name.c_str());
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixOwnerLock>(fd, name);
}

std::unique_ptr<OwnerLock> TakeOwnerLock(const std::wstring &path)
{
    const std::string name = PathBytes(path);
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    struct stat held
    {
    };
    struct stat named
    {
    };
    if (Flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 ||
        ::stat(name.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixOwnerLock>(fd, name);
}

std::unique_ptr<FolderLock> LockFolder(const std::wstring &folder, bool exclusive)
{
    // Best effort: a file system that cannot lock a folder (some network
    // ones) still gets the lock files' own protection.
    int fd = ::open(PathBytes(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && Flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        ::close(fd);
        fd = -1;
    }
    return std::make_unique<PosixFolderLock>(fd);
}

std::wstring QuoteArgument(const std::wstring &argument)
{
    // Single quotes keep every byte literal for sh; a quote inside is closed,
    // escaped and reopened.
    std::wstring quoted = L"'";
    for (wchar_t c : argument) {
        if (c == L'\'')
            quoted += L"'\\''";
        else
            quoted += c;
    }
    quoted += L'\'';
    return quoted;
}

std::string ScriptText(const std::wstring &command, const std::wstring &scriptPath)
{
    // The tools get UTF-8 in place of the console code page; the script
    // removes itself as its last act and exits with the tool's status.
    return "export LC_ALL=C.UTF-8\n\n" + PathBytes(command) + "\n\nstatus=$?; rm -f -- " +
           PathBytes(QuoteArgument(scriptPath)) + "; exit $status";
}

} // namespace platform
