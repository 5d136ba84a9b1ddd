/*
 * Turns the events of a run into a progress bar, result lines or JSON. The event methods hold
 * m_mutex while they update the counters and print, so lines from several workers do not mix.
 * Those that print lines take the bar away first, and DrawBar rebuilds it from m_percent,
 * m_startedCount and m_running. TargetSkipped must come before the same book's JobEnded, which
 * reads the stored reason to tell a skip from a stop. The Print helpers filter by style, so
 * callers need not.
 */
#include "cliconsole.h"

#include "pdfpages.h"

#include <cstdio>

namespace {

constexpr int kBarWidth = 30;

// Cuts at the last separator of either kind; a path that ends in one gives an empty name.
std::string BaseName(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The length of the UTF-8 sequence at `at`, or 0 where it is not one (a file name on
// POSIX may be any bytes).
size_t Utf8SequenceAt(const std::string &text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned smallest = 0;
    unsigned code = 0;
    if (lead < 0x80)
        return 1;
    // 0xc0 and 0xc1 could only start overlong forms of ASCII, and 0xf5 upwards would pass
    // U+10FFFF, so neither range is accepted as a lead.
    if (lead >= 0xc2 && lead < 0xe0) {
        length = 2, smallest = 0x80, code = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead < 0xf0) {
        length = 3, smallest = 0x800, code = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead < 0xf5) {
        length = 4, smallest = 0x10000, code = lead & 0x07u;
    } else {
        return 0;
    }
    // Tested before the continuation bytes are read, so a sequence cut off by the end of the text
    // gives 0.
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0u) != 0x80)
            return 0;
        // Each continuation byte adds six bits: for c3 a9 the lead leaves 3, and (3 << 6) | 0x29
        // is 0xe9.
        code = (code << 6) | (byte(at + i) & 0x3fu);
    }
    const bool surrogate = code >= 0xd800 && code < 0xe000;
    // `smallest` rejects overlong forms: e0 80 80 decodes to 0, below 0x800.
    return code < smallest || code > 0x10ffff || surrogate ? 0 : length;
}

// A JSON string; bytes that are no UTF-8 become U+FFFD.
std::string JsonString(const std::string &text)
{
    std::string json = "\"";
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const size_t length = Utf8SequenceAt(text, at);
        if (length == 0) {
            json += "\\ufffd";
            ++at;
            continue;
        }
        if (length > 1) {
            json.append(text, at, length);
        } else if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (c == '\n') {
            json += "\\n";
        } else if (c == '\t') {
            json += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            json += escaped;
        } else {
            json += c;
        }
        at += length;
    }
    return json + '"';
}

std::string JsonStringOrNull(const std::string &text)
{
    return text.empty() ? "null" : JsonString(text);
}

} // namespace

std::string BookJson(const std::string &book, const std::string &pdf, const std::string &status,
                     const std::string &reason, int pages, double seconds)
{
    char time[32];
    std::snprintf(time, sizeof time, "%.2f", seconds);
    return "{\"book\":" + JsonString(book) + ",\"pdf\":" + JsonStringOrNull(pdf) +
           ",\"status\":" + JsonString(status) + ",\"reason\":" + JsonStringOrNull(reason) +
           ",\"pages\":" + (pages >= 0 ? std::to_string(pages) : "null") + ",\"seconds\":" + time +
           "}";
}

// m_skipped takes its size from m_books, since `books` is already moved from; this relies on
// m_books being declared first.
CliConsole::CliConsole(Style style, std::vector<std::string> books)
    : m_style(style), m_books(std::move(books)), m_skipped(m_books.size())
{}

void CliConsole::ClearBar()
{
    if (m_barShown) {
        // Back to the start of the line, then erase to its end.
        std::fputs("\r\033[K", stdout);
        std::fflush(stdout);
        m_barShown = false;
    }
}

void CliConsole::DrawBar()
{
    if (!m_style.terminal || m_style.quiet || m_style.json || m_startedCount == 0)
        return;
    // Rounded down, so 99 percent fills 29 cells and only 100 fills all 30. The percent must stay
    // within 0 to 100, or one of the two cell counts below goes negative and becomes a huge
    // size_t.
    const int filled = m_percent * kBarWidth / 100;
    // The book that has converted longest; how many more are at work beside it.
    std::string books;
    if (!m_running.empty())
        books = BaseName(m_books[size_t(m_running.front())]);
    if (m_running.size() > 1)
        books += " (+" + std::to_string(m_running.size() - 1) + ")";
    // The erase at the end removes what a longer name left from the previous drawing.
    std::printf("\r[%s%s] %3d%%  %d/%zu %s\033[K", std::string(size_t(filled), '#').c_str(),
                std::string(size_t(kBarWidth - filled), ' ').c_str(), m_percent, m_startedCount,
                m_books.size(), books.c_str());
    std::fflush(stdout);
    m_barShown = true;
}

// These are called under m_mutex, with the bar cleared.
void CliConsole::PrintError(const std::string &line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void CliConsole::PrintResult(const std::string &line)
{
    if (m_style.quiet || m_style.json)
        return;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void CliConsole::PrintJson(const std::string &line)
{
    // Quiet does not silence JSON, while PrintResult is silent in JSON mode, so the two never both
    // write a line.
    if (!m_style.json)
        return;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void CliConsole::Refused(const std::string &input, const std::string &reason)
{
    std::lock_guard guard(m_mutex);
    // A refused input has no index in m_books, yet it counts as a failure.
    ++m_failed;
    ClearBar();
    PrintError("tarnwick-cli: " + reason + ": " + input);
    PrintJson(BookJson(input, {}, "failed", reason, -1, 0));
    DrawBar();
}

void CliConsole::JobStarted(int32_t index)
{
    std::lock_guard guard(m_mutex);
    m_running.push_back(index);
    ++m_startedCount;
    if (m_style.terminal) {
        DrawBar();
    } else {
        PrintResult("converting " + std::to_string(m_startedCount) + "/" +
                    std::to_string(m_books.size()) + ": " + m_books[size_t(index)]);
    }
}

void CliConsole::Progress(int32_t percent)
{
    std::lock_guard guard(m_mutex);
    // No ClearBar is needed, as the new bar is drawn over the old one.
    m_percent = percent;
    DrawBar();
}

void CliConsole::TargetSkipped(int32_t index, const std::string &target, int32_t madeBy)
{
    std::lock_guard guard(m_mutex);
    ++m_skippedCount;
    // JobEnded takes a non-empty reason as the mark of a skip. A `madeBy` outside the list falls
    // back to the "already exists" text.
    m_skipped[size_t(index)] = {madeBy >= 0 && size_t(madeBy) < m_books.size()
                                    ? target + " was made from " + m_books[size_t(madeBy)] +
                                          " in this run"
                                    : target + " already exists (use --overwrite to replace it)",
                                target};
    ClearBar();
    PrintResult("skipped: " + m_books[size_t(index)] + ": " + m_skipped[size_t(index)].first);
    DrawBar();
}

void CliConsole::JobEnded(int32_t index, JobState state, const std::string &target,
                          const std::string &reason, double seconds)
{
    // Read before the lock: the other books' lines need not wait for it.
    const int pages = m_style.json && state == JobState::Finished ? CountPdfPages(target) : -1;

    std::lock_guard guard(m_mutex);
    const std::string &book = m_books[size_t(index)];
    const auto &[skipReason, skipTarget] = m_skipped[size_t(index)];
    // Removed before the redraw, so the bar no longer names this book.
    std::erase(m_running, index);
    ClearBar();
    std::string json;
    switch (state) {
    case JobState::Finished:
        ++m_converted;
        PrintResult("converted: " + book + " -> " + target);
        json = BookJson(book, target, "converted", {}, pages, seconds);
        break;
    case JobState::Failed:
        ++m_failed;
        PrintError("failed: " + book + ": " + reason);
        json = BookJson(book, {}, "failed", reason, -1, seconds);
        break;
    case JobState::Stopped:
        // A refused overwrite was reported when it happened.
        if (!skipReason.empty()) {
            // Counted by TargetSkipped already; adding it to m_stopped would count the book twice
            // and make main return 1 for a mere skip.
            json = BookJson(book, skipTarget, "skipped", skipReason, -1, seconds);
        } else {
            ++m_stopped;
            PrintResult("stopped: " + book);
            json = BookJson(book, {}, "stopped", {}, -1, seconds);
        }
        break;
    default:
        break;
    }
    // A state without a case above leaves this empty and prints no line, but the book has still
    // left m_running.
    if (!json.empty())
        PrintJson(json);
    DrawBar();
}

void CliConsole::Note(const std::string &line)
{
    std::lock_guard guard(m_mutex);
    // Returns before ClearBar, so a suppressed note leaves the display untouched.
    if (m_style.quiet)
        return;
    ClearBar();
    PrintError(line);
    DrawBar();
}

void CliConsole::Finish()
{
    std::lock_guard guard(m_mutex);
    // The bar is not drawn again after this, so the count stays as the last line.
    ClearBar();
    std::string count = std::to_string(m_converted) + " converted, " +
                        std::to_string(m_skippedCount) + " skipped, " + std::to_string(m_failed) +
                        " failed";
    if (m_stopped > 0)
        count += ", " + std::to_string(m_stopped) + " stopped";
    PrintResult(count);
}
