// A workspace on a disk that fills up: the book fails for want of room, the old PDF stays.

#include "recipefixture.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// A small file system of its own on the folder, where the test may mount one (as root);
// otherwise a limit on the size of every file this process and its tools write, which the
// system reports as a full disk does.
class SmallDisk
{
public:
    SmallDisk(const fs::path &folder, int kilobytes) : m_folder(folder)
    {
        const std::string size = "size=" + std::to_string(kilobytes) + "k";
        m_mounted =
            ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) == 0;
        if (!m_mounted) {
            // Beyond the limit a write fails, rather than the program.
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &m_limit);
            rlimit limit = m_limit;
            limit.rlim_cur = rlim_t(kilobytes) * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
        else
            setrlimit(RLIMIT_FSIZE, &m_limit);
    }
    bool Mounted() const { return m_mounted; }

private:
    fs::path m_folder;
    bool m_mounted = false;
    rlimit m_limit{};
};

TEST_F(Recipe, AFullWorkspaceFailsTheBookAndKeepsTheOldPdf)
{
    const fs::path target = m_out / "large.pdf";
    Convert("large.azw");
    const std::string good = ReadFile(target);
    ASSERT_GT(good.size(), 100000u);
    // Room for each step of the large book in turn but not for the next: its copy, the HTML,
    // the renderer's PDF, the finished PDF (10,000 to about 11,700 KiB, where a finished PDF
    // cut short once replaced the good one).
    for (const int kilobytes : {1024, 5200, 9000, 10000, 11000, 11400}) {
        SCOPED_TRACE(kilobytes);
        FailReason reason = FailReason::None;
        bool mounted = false;
        {
            SmallDisk disk(m_home.DataFolder(), kilobytes);
            mounted = disk.Mounted();
            AzwPdfEng engine;
            engine.TargetFolder = Wide(m_out);
            engine.Callback = [](void *, int32_t event, int32_t, int32_t) {
                return int32_t(StatusEvent(event) == StatusEvent::TargetExists);
            };
            engine.AddJob(Wide(TestData("large.azw")).c_str());
            engine.StartConversion();
            engine.WaitForWorker();
            EXPECT_EQ(engine.GetJob(0).State, JobState::Failed);
            reason = engine.GetJob(0).Reason;
            EXPECT_EQ(ListFolder(m_home.Workspace()), "");
        }
        if (mounted) {
            EXPECT_EQ(reason, FailReason::WorkspaceFull);
        }
        EXPECT_TRUE(ReadFile(target) == good) << "the old PDF was replaced";
        EXPECT_EQ(ListFolder(m_out), "large.pdf");
    }
}

TEST(PdfFinish, AnOutputThatDoesNotFitFailsWithNoRoomAndLeavesNothing)
{
    TempHome temp;
    const fs::path raw = temp.Path() / "raw.pdf";
    const fs::path html = temp.Path() / "page.html";
    std::ofstream page(html);
    page << "<html><body>";
    for (int i = 0; i < 3000; ++i)
        page << "<p>Line " << i << " of a book long enough to fill a small disk.</p>";
    page << "</body></html>";
    page.close();
    ASSERT_EQ(RunProcess({"wkhtmltopdf", "--quiet", html.string(), raw.string()}).ExitCode, 0);
    const fs::path folder = temp.Path() / "small";
    fs::create_directories(folder);
    ProcessResult finished;
    {
        SmallDisk disk(folder, int(fs::file_size(raw) / 2048));
        finished = RunProcess({PDFFINISH_PATH, raw.string(), (folder / "book.pdf").string()});
        EXPECT_EQ(ListFolder(folder), "");
        if (disk.Mounted()) {
            EXPECT_EQ(finished.Output, "tarnwick-reason: no-room\n");
        }
    }
    EXPECT_NE(finished.ExitCode, 0);
}

} // namespace
