#pragma once

#include "platform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A name of one run's own in the workspace: the prefix and a number, the tick
// count or the first free one after it, so that runs of any number of
// programs never share a file. Everything the run makes in the workspace is
// called by the name, with or without an extension. The run holds the lock
// file name + ".lock" for as long as it lives, which tells a later program
// that these files are not a dead run's (RemoveDeadRuns).
class RunClaim
{
public:
    explicit RunClaim(std::wstring_view prefix);
    // Removes whatever of the run's files is left, and lets go of the name.
    ~RunClaim();

    RunClaim(const RunClaim &) = delete;
    RunClaim &operator=(const RunClaim &) = delete;

    // False when no name could be had (no workspace, or none free).
    explicit operator bool() const { return m_lock != nullptr; }
    // The workspace path of the name, without extension; empty without a claim.
    const std::wstring &Path() const { return m_path; }

    // The file beside the target through which the run writes it whole. It is
    // noted as the run's, so that it goes too should the run die.
    std::wstring PartFileFor(const std::wstring &targetPath);

    // The run that a workspace entry belongs to by its name, or empty.
    static std::wstring RunNameOf(std::wstring_view entryName);
    // Whether a path noted in a run's lock file is a part file of that run: a full path to a
    // file of the run's part name, which is all a cleaner may remove.
    static bool IsPartFileOf(std::wstring_view runName, std::wstring_view path);
    // The paths noted in a lock file.
    static std::vector<std::wstring> NotedPaths(std::string_view notes);

private:
    std::wstring m_path;
    std::unique_ptr<platform::OwnerLock> m_lock;
};

// Removes from the workspace what belongs to runs that no longer live, and
// what a dead run was writing beside its target; a live run's files are never
// touched. Every program does this as it starts.
void RemoveDeadRuns();
