#include "runclaim.h"

#include "pathrules.h"
#include "textconv.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace {

constexpr std::wstring_view kPrefixes[] = {L"tmpmobi", L"quillora"};
constexpr std::wstring_view kLockExtension = L".lock";
constexpr std::wstring_view kPartExtension = L".part";
// Names tried after the tick count before giving up.
constexpr int kTries = 1000;

std::wstring LockPathOf(const std::wstring &runPath)
{
    return runPath + std::wstring(kLockExtension);
}

std::wstring PartNameOf(std::wstring_view runName)
{
    return L"." + std::wstring(runName) + std::wstring(kPartExtension);
}

// Removes the run's entries of the workspace, its lock file aside.
void RemoveEntries(const std::wstring &folder, const std::wstring &run,
                   const std::vector<std::wstring> &entries)
{
    const std::wstring lockName = std::wstring(run).append(kLockExtension);
    for (const std::wstring &entry : entries) {
        if (entry == lockName)
            continue;
        const std::wstring path = folder + platform::kSeparator + entry;
        if (platform::IsFolder(path))
            platform::RemoveFolderTree(path);
        else
            platform::RemoveFile(path);
    }
}

} // namespace

RunClaim::RunClaim(std::wstring_view prefix)
{
    const std::wstring folder = WorkspaceFolder();
    if (folder.empty())
        return;
    platform::CreateFolder(folder);
    const auto guard = platform::LockFolder(folder, false);
    const int64_t tick = platform::TickCount();
    for (int i = 0; i < kTries; ++i) {
        // Wraps as the tick count does.
        const auto number = static_cast<int32_t>(static_cast<uint32_t>(tick + i));
        std::wstring path =
            folder + platform::kSeparator + std::wstring(prefix) + std::to_wstring(number);
        if (!platform::PathFits(LockPathOf(path)))
            return;
        bool existed = false;
        m_lock = platform::CreateOwnerLock(LockPathOf(path), existed);
        if (m_lock) {
            m_path = std::move(path);
            return;
        }
        if (!existed)
            return;
    }
}

RunClaim::~RunClaim()
{
    if (!m_lock)
        return;
    // Whatever else a tool made under the run's name, such as a part file of
    // its own that a stop cut short, goes too.
    const std::wstring folder = FolderOfPath(m_path);
    const std::wstring run = NameOfPath(m_path);
    std::vector<std::wstring> entries;
    for (std::wstring &entry : platform::FolderEntries(folder)) {
        if (RunNameOf(entry) == run)
            entries.push_back(std::move(entry));
    }
    RemoveEntries(folder, run, entries);
    m_lock->Remove();
}

std::wstring RunClaim::PartFileFor(const std::wstring &targetPath)
{
    if (!m_lock)
        return {};
    std::wstring part =
        FolderOfPath(targetPath) + platform::kSeparator + PartNameOf(NameOfPath(m_path));
    // Each path ends with a NUL, the one byte that no path may hold.
    std::string note = PathBytes(part);
    note += '\0';
    if (!platform::PathFits(part) || !m_lock->Append(note))
        return {};
    return part;
}

std::wstring RunClaim::RunNameOf(std::wstring_view entryName)
{
    for (const std::wstring_view prefix : kPrefixes) {
        if (entryName.substr(0, prefix.size()) != prefix)
            continue;
        size_t end = prefix.size();
        if (end < entryName.size() && entryName[end] == L'-')
            ++end;
        const size_t digits = end;
        while (end < entryName.size() && entryName[end] >= L'0' && entryName[end] <= L'9')
            ++end;
        if (end > digits && (end == entryName.size() || entryName[end] == L'.'))
            return std::wstring(entryName.substr(0, end));
    }
    return {};
}

bool RunClaim::IsPartFileOf(std::wstring_view runName, std::wstring_view path)
{
    return IsAbsolutePath(path) && NameOfPath(path) == PartNameOf(runName);
}

std::vector<std::wstring> RunClaim::NotedPaths(std::string_view notes)
{
    // Earlier versions ended each path with a line end, which a folder's name may hold; their
    // notes have no NUL.
    const char end = notes.find('\0') != std::string_view::npos ? '\0' : '\n';
    std::vector<std::wstring> paths;
    while (!notes.empty()) {
        const size_t cut = std::min(notes.find(end), notes.size());
        if (cut > 0)
            paths.push_back(WidePath(notes.substr(0, cut)));
        notes.remove_prefix(std::min(cut + 1, notes.size()));
    }
    return paths;
}

void RemoveDeadRuns()
{
    const std::wstring folder = WorkspaceFolder();
    if (folder.empty() || !platform::IsFolder(folder))
        return;
    // No run takes a name while this looks: a lock file is either held by a
    // living run already or belongs to none.
    const auto guard = platform::LockFolder(folder, true);
    const auto pathOf = [&folder](std::wstring_view name) {
        return folder + platform::kSeparator + std::wstring(name);
    };

    std::map<std::wstring, std::vector<std::wstring>> runs;
    for (const std::wstring &name : platform::FolderEntries(folder)) {
        if (std::wstring run = RunClaim::RunNameOf(name); !run.empty())
            runs[run].push_back(name);
        else if (name == L"html")
            platform::RemoveFolderTree(pathOf(name)); // shared by every run of earlier versions
    }
    for (const auto &[run, entries] : runs) {
        const std::wstring lockPath = LockPathOf(pathOf(run));
        // A dead run's lock file, or the name of files without one.
        auto lock = platform::TakeOwnerLock(lockPath);
        bool existed = false;
        if (!lock)
            lock = platform::CreateOwnerLock(lockPath, existed);
        if (!lock)
            continue;
        for (const std::wstring &path : RunClaim::NotedPaths(lock->ReadAll().value_or(""))) {
            if (RunClaim::IsPartFileOf(run, path))
                platform::RemoveFile(path);
        }
        RemoveEntries(folder, run, entries);
        lock->Remove();
    }
}
