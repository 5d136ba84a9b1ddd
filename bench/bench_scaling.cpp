// How mobi2html's work on one book grows with the book: nesting depth and internal links at
// three sizes each, the time of each and its ratio to the size before. Linear work doubles
// with the size (a ratio near 2); work that copies the open elements at each one grows four
// times.
//   bench_scaling [RUNS]

#include "benchstats.h"
#include "bookreader.h"
#include "htmlwriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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

// Paragraphs, each with a link to the paragraph after it, or the same text without links.
std::string Paragraphs(int count, bool linked)
{
    std::string body;
    for (int i = 0; i < count; ++i) {
        const std::string next = std::to_string(i + 1);
        body += "<p id=\"p" + std::to_string(i) + "\">Paragraph " + std::to_string(i) + ", ";
        body += linked ? "<a href=\"#p" + next + "\">on to " + next + "</a>" : "on to " + next;
        body += ".</p>";
    }
    return body;
}

double Time(int runs, const m2h::Book &book)
{
    return MedianMs(runs, [&] { m2h::buildDocument(book); });
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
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
        const double plain = Time(runs, BookOf(Paragraphs(links, false)));
        const double linked = Time(runs, BookOf(Paragraphs(links, true)));
        std::printf("  %6d links: %8.1f ms, without them %8.1f ms: %.2fx", links, linked, plain,
                    linked / plain);
        if (before > 0)
            std::printf("  (%.2fx the half)", linked / before);
        std::printf("\n");
        before = linked;
    }
    return 0;
}
