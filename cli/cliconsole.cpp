#include "cliconsole.h"

#include <cstdio>

namespace {

constexpr int kBarWidth = 30;

std::string BaseName(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

CliConsole::CliConsole(bool terminal, std::vector<std::string> books)
    : m_terminal(terminal), m_books(std::move(books)), m_skipped(m_books.size(), false)
{}

void CliConsole::ClearBar()
{
    if (m_barShown) {
        std::fputs("\r\033[K", stdout);
        m_barShown = false;
    }
}

void CliConsole::DrawBar()
{
    if (!m_terminal || m_startedCount == 0)
        return;
    const int filled = m_percent * kBarWidth / 100;
    // The book that has converted longest; how many more are at work beside it.
    std::string books;
    if (!m_running.empty())
        books = BaseName(m_books[size_t(m_running.front())]);
    if (m_running.size() > 1)
        books += " (+" + std::to_string(m_running.size() - 1) + ")";
    std::printf("\r[%s%s] %3d%%  %d/%zu %s\033[K", std::string(size_t(filled), '#').c_str(),
                std::string(size_t(kBarWidth - filled), ' ').c_str(), m_percent, m_startedCount,
                m_books.size(), books.c_str());
    std::fflush(stdout);
    m_barShown = true;
}

void CliConsole::JobStarted(int32_t index)
{
    std::lock_guard guard(m_mutex);
    m_running.push_back(index);
    ++m_startedCount;
    if (m_terminal) {
        DrawBar();
    } else {
        std::printf("converting %d/%zu: %s\n", index + 1, m_books.size(),
                    m_books[size_t(index)].c_str());
        std::fflush(stdout);
    }
}

void CliConsole::Progress(int32_t percent)
{
    std::lock_guard guard(m_mutex);
    m_percent = percent;
    DrawBar();
}

void CliConsole::TargetSkipped(int32_t index, const std::string &target, int32_t madeBy)
{
    std::lock_guard guard(m_mutex);
    m_skipped[size_t(index)] = true;
    ++m_skippedCount;
    ClearBar();
    if (madeBy >= 0 && size_t(madeBy) < m_books.size())
        std::printf("skipped: %s: %s was made from %s in this run\n",
                    m_books[size_t(index)].c_str(), target.c_str(),
                    m_books[size_t(madeBy)].c_str());
    else
        std::printf("skipped: %s: %s already exists (use --overwrite to replace it)\n",
                    m_books[size_t(index)].c_str(), target.c_str());
    DrawBar();
}

void CliConsole::JobEnded(int32_t index, JobState state, const std::string &target,
                          const std::string &reason)
{
    std::lock_guard guard(m_mutex);
    const std::string &book = m_books[size_t(index)];
    std::erase(m_running, index);
    ClearBar();
    switch (state) {
    case JobState::Finished:
        ++m_converted;
        std::printf("converted: %s -> %s\n", book.c_str(), target.c_str());
        break;
    case JobState::Failed:
        ++m_failed;
        std::printf("failed: %s: %s\n", book.c_str(), reason.c_str());
        break;
    case JobState::Stopped:
        // A refused overwrite was reported when it happened.
        if (!m_skipped[size_t(index)]) {
            ++m_stopped;
            std::printf("stopped: %s\n", book.c_str());
        }
        break;
    default:
        break;
    }
    std::fflush(stdout);
    DrawBar();
}

void CliConsole::Note(const std::string &line)
{
    std::lock_guard guard(m_mutex);
    ClearBar();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    DrawBar();
}

void CliConsole::Finish()
{
    std::lock_guard guard(m_mutex);
    ClearBar();
    std::fflush(stdout);
}
