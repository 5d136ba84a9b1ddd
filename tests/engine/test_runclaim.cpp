#include "pathrules.h"
#include "platform.h"
#include "runclaim.h"
#include "testsupport.h"
#include "textconv.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(RunClaim, NamesAreTheRunsOwnHoweverManyRunsStartAtOnce)
{
    TempHome home;
    // Far more runs than milliseconds go by: the tick count alone would repeat.
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::vector<std::unique_ptr<RunClaim>>> held(kThreads);
    std::vector<std::thread> threads;
    for (auto &claims : held)
        threads.emplace_back([&claims] {
            for (int i = 0; i < kEach; ++i)
                claims.push_back(std::make_unique<RunClaim>(L"tmpmobi"));
        });
    for (auto &thread : threads)
        thread.join();

    std::set<std::wstring> names;
    for (const auto &claims : held)
        for (const auto &claim : claims) {
            ASSERT_TRUE(*claim);
            EXPECT_EQ(FolderOfPath(claim->Path()), WorkspaceFolder());
            EXPECT_EQ(RunClaim::RunNameOf(NameOfPath(claim->Path())), NameOfPath(claim->Path()));
            names.insert(claim->Path());
        }
    EXPECT_EQ(names.size(), size_t(kThreads * kEach));
    EXPECT_EQ(platform::FolderEntries(WorkspaceFolder()).size(), size_t(kThreads * kEach));
    held.clear();
    EXPECT_EQ(ListFolder(home.Workspace()), "");
}

TEST(RunClaim, TakesWhateverIsNamedAfterItAlongWhenItGoes)
{
    TempHome home;
    {
        const RunClaim claim(L"tmpmobi");
        ASSERT_TRUE(claim);
        // What a tool cut short leaves, such as the finishing step's part file.
        std::ofstream(fs::path(claim.Path() + L".book.pdf.part")) << "half a PDF";
        fs::create_directories(fs::path(claim.Path()) / "images");
        std::ofstream(home.Workspace() / "notes.txt") << "not the run's";
    }
    EXPECT_EQ(ListFolder(home.Workspace()), "notes.txt");
    fs::remove(home.Workspace() / "notes.txt");
}

TEST(RunClaim, TellsARunsEntriesByTheirNames)
{
    const std::pair<const wchar_t *, const wchar_t *> cases[] = {
        {L"tmpmobi123.mobi", L"tmpmobi123"},
        {L"tmpmobi123", L"tmpmobi123"},
        {L"tmpmobi-2147483648.lock", L"tmpmobi-2147483648"},
        {L"quillora77.sh", L"quillora77"},
        {L"quillora77.bat", L"quillora77"},
        {L"tmpmobi", L""},
        {L"tmpmobi-", L""},
        {L"tmpmobi12a", L""},
        {L"tmpmobix.mobi", L""},
        {L"quillora.lock", L""},
        {L"html", L""},
        {L"notes.txt", L""},
    };
    for (const auto &[entry, run] : cases)
        EXPECT_EQ(RunClaim::RunNameOf(entry), run) << ToUtf8(entry);
}

// What a run leaves when it dies: its lock file, no longer held, and its
// files; and a part file beside its target, noted in the lock file.
// The note ends each path with a NUL, as a run writes it, or with a line end, as runs of
// earlier versions did.
void LeaveDeadRun(const fs::path &workspace, const std::string &name, const fs::path &target,
                  char end = '\0')
{
    const fs::path part = target.parent_path() / ("." + name + ".part");
    std::ofstream(workspace / (name + ".lock"), std::ios::binary) << ToUtf8(Wide(part)) << end;
    std::ofstream(workspace / (name + ".mobi")) << "book";
    fs::create_directories(workspace / name / "images");
    std::ofstream(workspace / name / (name + ".html")) << "<html>";
    std::ofstream(part) << "half a PDF";
}

TEST(RemoveDeadRuns, ClearsDeadRunsAwayAndLeavesLiveOnesAndOthersAlone)
{
    TempHome home;
    const fs::path out = home.Path() / "out";
    fs::create_directories(out);
    RunClaim live(L"tmpmobi");
    const RunClaim liveTool(L"quillora");
    ASSERT_TRUE(live && liveTool);
    const fs::path workspace = home.Workspace();
    // The live runs' files, and a part file beside the target.
    const fs::path livePart = fs::path(live.PartFileFor(Wide(out / "a.pdf")));
    ASSERT_FALSE(livePart.empty());
    std::ofstream(livePart) << "being written";
    std::ofstream(fs::path(live.Path() + L".mobi")) << "book";
    std::ofstream(fs::path(liveTool.Path() + std::wstring(platform::kScriptExtension))) << "script";
    const std::string liveEntries = ListFolder(workspace);

    LeaveDeadRun(workspace, "tmpmobi5", out / "b.pdf");
    LeaveDeadRun(workspace, "tmpmobi6", out / "c.pdf", '\n');
    // Files of a run that died before taking a lock file or after letting it
    // go, and the html folder that all runs of earlier versions shared.
    std::ofstream(workspace / "tmpmobi-7.pdf") << "rendered";
    std::ofstream(workspace / "quillora9.sh") << "script";
    fs::create_directories(workspace / "html" / "images");
    // Not a run's at all.
    std::ofstream(workspace / "notes.txt") << "the user's";
    std::ofstream(out / ".tmpmobi5.keep") << "not a part file";

    RemoveDeadRuns();
    EXPECT_TRUE(fs::remove(workspace / "notes.txt"));
    EXPECT_EQ(ListFolder(workspace), liveEntries);
    EXPECT_TRUE(fs::exists(livePart));
    EXPECT_FALSE(fs::exists(out / ".tmpmobi5.part"));
    EXPECT_FALSE(fs::exists(out / ".tmpmobi6.part"));
    EXPECT_TRUE(fs::exists(out / ".tmpmobi5.keep"));

    fs::remove(livePart);
    fs::remove(fs::path(live.Path() + L".mobi"));
    fs::remove(fs::path(liveTool.Path() + std::wstring(platform::kScriptExtension)));
}

#ifndef _WIN32
TEST(RemoveDeadRuns, ANoteHoldsAFolderOfAnyNameAndOnlyFullPathsAreRemoved)
{
    TempHome home;
    const fs::path out = home.Path() / "out\nline";
    fs::create_directories(out / "line");
    // The note reads back whole, the line end in the folder's name and all.
    {
        RunClaim run(L"tmpmobi");
        ASSERT_TRUE(run);
        const std::wstring part = run.PartFileFor(Wide(out / "a.pdf"));
        EXPECT_EQ(FolderOfPath(part), Wide(out));
        std::ifstream lock(fs::path(run.Path() + L".lock"), std::ios::binary);
        const std::string note((std::istreambuf_iterator<char>(lock)),
                               std::istreambuf_iterator<char>());
        EXPECT_EQ(RunClaim::NotedPaths(note), std::vector<std::wstring>{part});
    }
    const fs::path workspace = home.Workspace();
    LeaveDeadRun(workspace, "tmpmobi8", out / "b.pdf");
    // A note that names a path relative to wherever the cleaner runs, as the second half of a
    // name split at its line end once was.
    std::ofstream(workspace / "tmpmobi9.lock", std::ios::binary) << "line/.tmpmobi9.part";
    std::ofstream(out / "line" / ".tmpmobi9.part") << "not to be touched";
    const fs::path before = fs::current_path();
    fs::current_path(out);
    RemoveDeadRuns();
    fs::current_path(before);
    EXPECT_FALSE(fs::exists(out / ".tmpmobi8.part"));
    EXPECT_TRUE(fs::exists(out / "line" / ".tmpmobi9.part"));
    EXPECT_EQ(ListFolder(workspace), "");
}
#endif

} // namespace
