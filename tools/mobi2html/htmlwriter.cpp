#include "htmlwriter.h"

#include "csssanitizer.h"
#include "htmlsanitizer.h"
#include "textcodec.h"

#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

namespace m2h {

namespace {

// Printed-book proportions; the book's own styles come after and win where they say more.
constexpr std::string_view kBaseStyle =
    R"(body { font-family: serif; font-size: 11.5pt; line-height: 1.4; margin: 0; }
img { max-width: 100%; height: auto; }
svg { max-width: 100%; }
pre { white-space: pre-wrap; }
table { border-collapse: collapse; max-width: 100%; }
)";

// End of a tag starting at `pos`, skipping '>' inside quoted attribute values.
size_t tagEnd(std::string_view text, size_t pos)
{
    char quote = 0;
    for (size_t i = pos; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

bool isTagAt(std::string_view lower, size_t pos, std::string_view name)
{
    const size_t after = pos + 1 + name.size();
    return lower.substr(pos + 1, name.size()) == name &&
           (after >= lower.size() || lower[after] == '>' || lower[after] == '/' ||
            lower[after] == ' ' || lower[after] == '\t' || lower[after] == '\n' ||
            lower[after] == '\r');
}

struct SplitPart
{
    std::vector<std::string> styles;
    std::string bodyAttributes; // as written in <body ...>
    std::string body;
};

SplitPart splitPart(std::string_view text)
{
    SplitPart split;
    const std::string lower = toLower(text);
    size_t bodyStart = 0;
    size_t bodyEnd = text.size();

    size_t headEnd = lower.find("</head");
    if (headEnd != std::string::npos) {
        for (size_t at = lower.find("<style"); at != std::string::npos && at < headEnd;
             at = lower.find("<style", at + 1)) {
            const size_t open = tagEnd(text, at);
            const size_t close = lower.find("</style", at);
            if (open == std::string_view::npos || close == std::string::npos || open > close)
                break;
            split.styles.emplace_back(text.substr(open + 1, close - open - 1));
        }
        bodyStart = lower.find('>', headEnd);
        bodyStart = bodyStart == std::string::npos ? text.size() : bodyStart + 1;
    }
    for (size_t at = lower.find("<body", bodyStart); at != std::string::npos;
         at = lower.find("<body", at + 1)) {
        if (!isTagAt(lower, at, "body"))
            continue;
        const size_t open = tagEnd(text, at);
        if (open == std::string_view::npos)
            break;
        size_t attrsEnd = open;
        if (attrsEnd > at && text[attrsEnd - 1] == '/')
            --attrsEnd;
        split.bodyAttributes = text.substr(at + 5, attrsEnd - at - 5);
        bodyStart = open + 1;
        break;
    }
    const size_t close = lower.rfind("</body");
    if (close != std::string::npos && close >= bodyStart)
        bodyEnd = close;
    split.body = text.substr(bodyStart, bodyEnd - bodyStart);
    return split;
}

std::string partId(size_t index)
{
    char id[32];
    std::snprintf(id, sizeof id, "part%05zu", index);
    return id;
}

// The rebuilt parts link to each other as files; in one document they become anchors.
std::string rewritePartLink(const std::string &href)
{
    if (href.size() < 14 || !href.starts_with("part") || href.substr(9, 5) != ".html")
        return href;
    for (size_t i = 4; i < 9; ++i) {
        if (href[i] < '0' || href[i] > '9')
            return href;
    }
    if (href.size() > 15 && href[14] == '#')
        return href.substr(14);
    if (href.size() == 14)
        return '#' + href.substr(0, 9);
    return href;
}

bool writeFile(const std::filesystem::path &path, std::string_view data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    return !out.fail();
}

} // namespace

std::string buildHtml(const Book &book)
{
    std::vector<SplitPart> parts;
    parts.reserve(book.parts.size());
    for (const auto &text : book.parts)
        parts.push_back(splitPart(text));

    std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n";
    html += "<title>" + escapeHtml(book.title) + "</title>\n";
    if (!book.author.empty())
        html += "<meta name=\"author\" content=\"" + escapeHtml(book.author) + "\">\n";
    html += "<style>\n";
    html += kBaseStyle;
    html += "</style>\n";
    for (const auto &style : book.styles)
        html += "<style>\n" + sanitizeCss(style) + "\n</style>\n";
    for (const auto &part : parts) {
        for (const auto &style : part.styles)
            html += "<style>\n" + sanitizeCss(style) + "\n</style>\n";
    }
    html += "</head>\n<body>\n";
    for (size_t i = 0; i < parts.size(); ++i) {
        // The part's <body> becomes a <div> so that its class and style still apply.
        const std::string wrapped =
            "<div" + parts[i].bodyAttributes + ">" + parts[i].body + "</div>";
        html += "<a id=\"" + partId(i) + "\"></a>";
        html += sanitizeHtml(wrapped, rewritePartLink);
        html += "\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

bool writeBook(const Book &book, const std::filesystem::path &folder, const std::string &baseName,
               std::string &error)
{
    std::vector<std::filesystem::path> written;
    auto fail = [&](const std::filesystem::path &path) {
        error = "cannot write " + path.string();
        std::error_code ignored;
        for (const auto &p : written)
            std::filesystem::remove(p, ignored);
        return false;
    };

    for (const auto &file : book.files) {
        const auto path = folder / file.name;
        written.push_back(path);
        if (!writeFile(path, file.isMarkup ? sanitizeHtml(file.data) : file.data))
            return fail(path);
    }
    const auto target = folder / (baseName + ".html");
    const auto temp = folder / (baseName + ".html.part");
    written.push_back(temp);
    if (!writeFile(temp, buildHtml(book)))
        return fail(temp);
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec)
        return fail(target);
    return true;
}

} // namespace m2h
