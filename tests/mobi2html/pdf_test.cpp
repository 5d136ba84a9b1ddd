// Prints mobi2html's output with the real wkhtmltopdf, as the app does.

#include "runner.h"

#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using m2htest::dataFile;
using m2htest::readFile;
using m2htest::run;
using m2htest::TempDir;

namespace {

// The port hostile.azw points at (see tests/data/make-books.sh).
constexpr uint16_t kHostilePort = 47613;

bool havePdfTools()
{
    return m2htest::hasProgram("wkhtmltopdf") && m2htest::hasProgram("pdftotext");
}

// Converts a book and prints it; returns the PDF's text.
std::string bookToPdfText(const TempDir &temp, const std::string &book)
{
    const fs::path folder = temp.path() / "html";
    const auto converted = run({MOBI2HTML_PATH, dataFile(book).string(), folder.string()});
    EXPECT_EQ(converted.exitCode, 0) << converted.err;
    const fs::path html = folder / (fs::path(book).stem().string() + ".html");
    const fs::path pdf = temp.path() / "book.pdf";
    const auto printed = run({"wkhtmltopdf", "--quiet", "--disable-javascript", "--allow",
                              folder.string(), html.string(), pdf.string()});
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    const fs::path text = temp.path() / "book.txt";
    const auto extracted = run({"pdftotext", "-enc", "UTF-8", pdf.string(), text.string()});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    return readFile(text);
}

// Counts connections to the hostile port. It closes each one at once, so a renderer that
// does connect fails fast instead of waiting for an answer.
class Listener
{
public:
    Listener()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(kHostilePort);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_ok = m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
               listen(m_fd, 16) == 0;
        if (m_ok)
            m_thread = std::thread([this] { acceptLoop(); });
    }
    ~Listener()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
    }
    bool ok() const { return m_ok; }
    int connections() const { return m_connections; }

private:
    void acceptLoop()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                const int fd = accept(m_fd, nullptr, nullptr);
                if (fd >= 0) {
                    ++m_connections;
                    close(fd);
                }
            }
        }
    }

    int m_fd = -1;
    bool m_ok = false;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_connections = 0;
    std::thread m_thread;
};

} // namespace

TEST(Mobi2HtmlPdf, OldFormatTextSurvivesPrintingUngarbled)
{
    if (!havePdfTools()) {
        GTEST_SKIP() << "wkhtmltopdf or pdftotext is not installed";
    }
    TempDir temp;
    const std::string text = bookToPdfText(temp, "oldformat.azw");
    EXPECT_NE(text.find("The quick brown fox jumps over the lazy dog."), std::string::npos) << text;
    EXPECT_NE(text.find("“Curly quotes”, café, Müller"), std::string::npos) << text;
}

TEST(Mobi2HtmlPdf, HostileBookPrintsWithoutReachingOutside)
{
    if (!havePdfTools()) {
        GTEST_SKIP() << "wkhtmltopdf or pdftotext is not installed";
    }
    Listener listener;
    ASSERT_TRUE(listener.ok()) << "port " << kHostilePort << " is busy";
    TempDir temp;
    const std::string text = bookToPdfText(temp, "hostile.azw");
    EXPECT_NE(text.find("Nothing outside this book may be loaded."), std::string::npos) << text;
    EXPECT_EQ(listener.connections(), 0);

    const std::string hostname = readFile("/etc/hostname");
    const std::string firstLine = hostname.substr(0, hostname.find('\n'));
    if (firstLine.size() >= 4) {
        EXPECT_EQ(text.find(firstLine), std::string::npos) << "the PDF shows /etc/hostname";
    }
}
