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
void LeaveDeadRun(const fs::path &workspace, const std::string &name, const fs::path &target)
{
    const fs::path part = target.parent_path() / ("." + name + ".part");
    std::ofstream(workspace / (name + ".lock"), std::ios::binary) << ToUtf8(Wide(part)) << "\n";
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
    EXPECT_TRUE(fs::exists(out / ".tmpmobi5.keep"));

    fs::remove(livePart);
    fs::remove(fs::path(live.Path() + L".mobi"));
    fs::remove(fs::path(liveTool.Path() + std::wstring(platform::kScriptExtension)));
}

} // namespace
