// How the work on one book grows with the book: mobi2html's at three nesting depths and
// three counts of internal links, the time of each and its ratio to the size before. Linear
// work doubles with the size (a ratio near 2); work that copies the open elements at each one
// grows four times. Then the whole conversion (tarnwick-cli) of a book of 40,000 linked
// paragraphs, with each renderer, against the same book without its links, and against the
// same book with each link's words in a <span> instead: the first ratio is what the links cost
// in all, the second what they cost beyond the renderer's own work for an element in the line
// (a paragraph of plain text is laid out on a faster path than one with any element in it).
//   bench_scaling [RUNS] [CONVERSION_RUNS]   (3 and 3; CONVERSION_RUNS 0 leaves them out)

#include "benchstats.h"
#include "bookreader.h"
#include "handmadebook.h"
#include "htmlwriter.h"
#include "processrun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

m2h::Book BookOf(std::string body)
{
    m2h::Book book;
    book.title = "Scaling";
    book.language = "en";
    book.parts.push_back("<html><head></head><body>" + body + "</body></html>");
    return book;
}

std::string Nested(int depth)
{
    std::string body;
    body.reserve(size_t(depth) * 12);
    for (int i = 0; i < depth; ++i)
        body += "<div>";
    body += "Deep inside.";
    for (int i = 0; i < depth; ++i)
        body += "</div>";
    return body;
}

enum class Words { Linked, Plain, Spanned };

// Paragraphs, each with a link to the paragraph after it, or the same text without links, or
// with the link's words in a <span>.
std::string Paragraphs(int first, int end, Words words)
{
    std::string body;
    for (int i = first; i < end; ++i) {
        const std::string next = std::to_string(i + 1);
        body += "<p id=\"p" + std::to_string(i) + "\">Paragraph " + std::to_string(i) + ", ";
        switch (words) {
        case Words::Linked:
            body += "<a href=\"#p" + next + "\">on to " + next + "</a>";
            break;
        case Words::Plain:
            body += "on to " + next;
            break;
        case Words::Spanned:
            body += "<span>on to " + next + "</span>";
            break;
        }
        body += ".</p>";
    }
    return body;
}

double Time(int runs, const m2h::Book &book)
{
    return MedianMs(runs, [&] { m2h::buildDocument(book); });
}

void WholeConversions(int runs)
{
    const fs::path work = BenchFolder("scaling");
    constexpr int kLinks = 40000;
    for (const auto &[words, title] : {std::pair(Words::Linked, "Linked"),
                                       {Words::Plain, "Plain"},
                                       {Words::Spanned, "Spanned"}}) {
        HandmadeBook book;
        book.title = title;
        // In chapters of 1,000 paragraphs, each on a new page, as a book's are: Chromium's
        // renderer prints a book a stretch between page breaks at a time.
        book.html = "<html><head></head><body>";
        for (int first = 0; first < kLinks; first += 1000)
            book.html += Paragraphs(first, first + 1000, words) + "<mbp:pagebreak/>";
        book.html += "</body></html>";
        WriteHandmadeBook(work / (book.title + ".azw"), book);
    }
    std::printf("\ntarnwick-cli, %d paragraphs, medians of %d paired runs\n", kLinks, runs);
    std::vector<const char *> renderers = {"wkhtmltopdf"};
#ifdef TARNWICK_CHROMIUM_RENDERER
    renderers.push_back("chromium");
#endif
    for (const char *renderer : renderers) {
        const auto convert = [&](const char *book) {
            return std::vector<std::string>{
                CLI_PATH, "--overwrite",           "--renderer",          renderer,
                "-o",     (work / "out").string(), (work / book).string()};
        };
        const std::string name = std::string(renderer) + ", ";
        const std::string linked = name + std::to_string(kLinks) + " links";
        PairedRuns(runs, linked.c_str(), convert("Linked.azw"), (name + "no links").c_str(),
                   convert("Plain.azw"), (name + "links against none").c_str());
        PairedRuns(runs, linked.c_str(), convert("Linked.azw"),
                   (name + "spans in their place").c_str(), convert("Spanned.azw"),
                   (name + "links against spans").c_str());
    }
    fs::remove_all(work);
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int conversionRuns = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;
    std::printf("mobi2html's document, median of %d runs\n", runs);
    double before = 0;
    for (const int depth : {25000, 50000, 100000}) {
        const double ms = Time(runs, BookOf(Nested(depth)));
        std::printf("  %6d nested elements: %8.1f ms", depth, ms);
        if (before > 0)
            std::printf("  (%.2fx the half)", ms / before);
        std::printf("\n");
        before = ms;
    }
    before = 0;
    for (const int links : {10000, 20000, 40000}) {
        const double plain = Time(runs, BookOf(Paragraphs(0, links, Words::Plain)));
        const double linked = Time(runs, BookOf(Paragraphs(0, links, Words::Linked)));
        std::printf("  %6d links: %8.1f ms, without them %8.1f ms: %.2fx", links, linked, plain,
                    linked / plain);
        if (before > 0)
            std::printf("  (%.2fx the half)", linked / before);
        std::printf("\n");
        before = linked;
    }
    if (conversionRuns > 0)
        WholeConversions(conversionRuns);
    return 0;
}
