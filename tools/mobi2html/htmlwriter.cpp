#include "htmlwriter.h"

#include "booklinks.h"
#include "booktoc.h"
#include "csssanitizer.h"
#include "cssscope.h"
#include "finishnotes.h"
#include "flowgroups.h"
#include "fontfallback.h"
#include "fontsurvey.h"
#include "htmlmarkup.h"
#include "htmlsanitizer.h"
#include "htmltokens.h"
#include "languagetag.h"
#include "linebreaks.h"
#include "openelements.h"
#include "pictureguard.h"
#include "scripttext.h"
#include "sizedheadings.h"
#include "textcodec.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

namespace m2h {

namespace {

// Debian's wkhtmltopdf (built without its patched Qt) prints a CSS pixel at about 0.553 pt
// on every page size and ignores its zoom option; body text at 11 pt, a book's reading size,
// is therefore about 19.9 px. The document is zoomed so that the book's own body size lands
// there, which keeps headings and small print in proportion.

constexpr double kBodyTextPoints = 11;
constexpr double kSmallestZoom = 0.4;
constexpr double kLargestZoom = 4;
// The text block of an A5 page, 126 mm, in em of body text: a table that does not fit there
// even word by word breaks its words anywhere. (The HTML does not know the page size; on A4
// the block is 150 mm wide, and a table between the two keeps the last resort it need not.)
constexpr double kTextBlockEms = 126 / 25.4 * 72 / kBodyTextPoints;

// Printed-book proportions; the book's own styles come after and win where they say more.
// Nothing may be wider than the page, or the renderer shrinks every page to fit it: long
// words and addresses break, code wraps, boxes and pictures keep within the text width.
// Table cells break words only at their places to break (see breakLongRuns): a cell that may
// break a word anywhere counts as one letter wide, and the renderer then splits short words
// in narrow columns even where the table has room. Only a table too wide for the page
// otherwise (markWideTables) lets its cells break words anywhere.
// The marks around words whose text the finishing step restores look like nothing at all
// (matched by class: matching tens of thousands of addresses costs the renderer minutes). The
// marks of link targets are empty links one pixel wide in the line they start, their width
// taken back by their margin, so that they move nothing. First in a block, an inline link
// with one pixel of padding; elsewhere, where such a link gets no box and so no annotation,
// an inline block at the line's top. Inline blocks, and boxes out of the flow (absolute or
// floating), cost the renderer far more layout: 40,000 inline blocks where inline links would
// do doubled wkhtmltopdf's time on a book.
// Each line of preformatted text, or of an old-format book's paragraph of code lines, is a block
// of its own (see indentWrappedCode) whose wrapped continuation is indented by four characters;
// such a paragraph is set in the code's face and size, which the characters are counted in.
// A heading goes with the lines after it: the renderer ignores page-break-after, but keeps a
// heading whole, and an invisible 3 em below it, taken back by its negative margin, counts as
// part of it, so a heading with less room than that under it starts the next page. Old-format
// books set headings as paragraphs in a larger <font size> (markSizedHeadings), which go so too.
constexpr std::string_view kBaseStyle =
    R"(body { margin: 0; word-wrap: break-word; }
h1, h2, h3, h4, h5, h6, font[size], big { line-height: 1.25; }
a.tarnwick-text { color: inherit !important; background: none !important;
  text-decoration: none !important; font: inherit !important; letter-spacing: inherit !important;
  word-spacing: inherit !important; text-transform: inherit !important;
  vertical-align: baseline !important; display: inline !important; position: static !important;
  float: none !important; border: 0 !important; margin: 0 !important; padding: 0 !important; }
a.tarnwick-text:before, a.tarnwick-text:after { content: none !important; }
a.tarnwick-mark { display: inline-block !important; position: static !important;
  float: none !important; vertical-align: top !important; width: 1px !important;
  height: 1px !important; border: 0 !important; padding: 0 !important;
  margin: 0 -1px 0 0 !important; }
a.tarnwick-start-mark { display: inline !important; position: static !important;
  float: none !important; vertical-align: baseline !important; font: inherit !important;
  border: 0 !important; padding: 0 0 0 1px !important; margin: 0 -1px 0 0 !important; }
a.tarnwick-start-mark:before, a.tarnwick-start-mark:after { content: none !important; }
body * { max-width: 100% !important; min-width: 0 !important; -webkit-box-sizing: border-box; box-sizing: border-box; }
img { height: auto !important; }
pre, xmp, listing, p.tarnwick-code { white-space: pre-wrap; }
p.tarnwick-code { font-family: monospace; }
tarnwick-line { display: block; padding-left: 4ch; text-indent: -4ch; }
table.tarnwick-wide td, table.tarnwick-wide th { word-break: break-word; }
table { border-collapse: collapse; }
h1, h2, h3, h4, h5, h6, p.tarnwick-heading { page-break-inside: avoid; page-break-after: avoid; }
h1:after, h2:after, h3:after, h4:after, h5:after, h6:after, p.tarnwick-heading:after {
  content: ""; display: block; height: 3em; margin-bottom: -3em; }
)";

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
    std::vector<std::string> linkedSheets; // addresses of the head's <link rel="stylesheet">
    std::string htmlAttributes;            // as written in <html ...>
    std::string bodyAttributes;            // as written in <body ...>
    std::string body;
};

SplitPart splitPart(std::string_view text)
{
    SplitPart split;
    const std::string lower = toLower(text);
    size_t bodyStart = 0;
    size_t bodyEnd = text.size();

    for (size_t at = lower.find("<html"); at != std::string::npos;
         at = lower.find("<html", at + 1)) {
        const size_t open =
            isTagAt(lower, at, "html") ? htmlmarkup::TagEnd(text, at) : std::string_view::npos;
        if (open == std::string_view::npos)
            continue;
        const size_t attrsEnd = open > at && text[open - 1] == '/' ? open - 1 : open;
        split.htmlAttributes = text.substr(at + 5, attrsEnd - at - 5);
        break;
    }
    size_t headEnd = lower.find("</head");
    if (headEnd != std::string::npos) {
        for (size_t at = lower.find("<style"); at != std::string::npos && at < headEnd;
             at = lower.find("<style", at + 1)) {
            const size_t open = htmlmarkup::TagEnd(text, at);
            const size_t close = lower.find("</style", at);
            if (open == std::string_view::npos || close == std::string::npos || open > close)
                break;
            split.styles.emplace_back(text.substr(open + 1, close - open - 1));
        }
        for (size_t at = lower.find("<link"); at != std::string::npos && at < headEnd;
             at = lower.find("<link", at + 1)) {
            const size_t open = htmlmarkup::TagEnd(text, at);
            if (open == std::string_view::npos)
                break;
            const std::string tag = sanitizeHtml(text.substr(at, open + 1 - at));
            HtmlTokens tokens(tag);
            HtmlToken link;
            if (!tokens.next(link) || link.kind != HtmlToken::StartTag || link.name != "link")
                continue;
            const std::string *rel = link.attribute("rel");
            const std::string *href = link.attribute("href");
            if (rel && href && toLower(*rel).find("stylesheet") != std::string::npos)
                split.linkedSheets.push_back(*href);
        }
        bodyStart = lower.find('>', headEnd);
        bodyStart = bodyStart == std::string::npos ? text.size() : bodyStart + 1;
    }
    for (size_t at = lower.find("<body", bodyStart); at != std::string::npos;
         at = lower.find("<body", at + 1)) {
        if (!isTagAt(lower, at, "body"))
            continue;
        const size_t open = htmlmarkup::TagEnd(text, at);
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

// Every write and the close are checked: a full disk must fail the book, not shorten it.
// 0, or the system's errno for what failed.
int writeFile(const std::filesystem::path &path, std::string_view data)
{
    std::FILE *out = std::fopen(path.string().c_str(), "wb");
    if (!out)
        return errno ? errno : EIO;
    int error = 0;
    if (std::fwrite(data.data(), 1, data.size(), out) != data.size() || std::fflush(out) != 0)
        error = errno ? errno : EIO;
    if (std::fclose(out) != 0 && !error)
        error = errno ? errno : EIO;
    return error;
}

// A first file that shows nothing but the cover picture: the finishing step gives the cover
// a page of its own, so it would come twice.
bool isCoverOnly(std::string_view body, const std::string &cover)
{
    if (cover.empty() || !plainText(body).empty())
        return false;
    bool shown = false;
    HtmlTokens tokens(body);
    HtmlToken token;
    while (tokens.next(token)) {
        if (token.kind != HtmlToken::StartTag)
            continue;
        for (const char *key : {"src", "xlink:href", "href"}) {
            const std::string *value = token.attribute(key);
            if (value && !value->empty() && !value->starts_with('#')) {
                if (*value != cover)
                    return false;
                shown = true;
            }
        }
    }
    return shown;
}

// The language and direction a part's <html> gives, as attributes for the element that
// takes its place; the part's <body> may say otherwise, and its own attributes come first.
std::string partLanguage(const std::string &htmlAttributes)
{
    if (htmlAttributes.empty())
        return {};
    const std::string sanitized = sanitizeHtml("<div" + htmlAttributes + ">");
    HtmlTokens tokens(sanitized);
    HtmlToken tag;
    if (!tokens.next(tag) || tag.kind != HtmlToken::StartTag)
        return {};
    std::string out;
    const std::string *lang = tag.attribute("lang");
    if (!lang)
        lang = tag.attribute("xml:lang");
    if (lang && !languageTag(*lang).empty())
        out += " lang=\"" + languageTag(*lang) + '"';
    if (const std::string *dir = tag.attribute("dir")) {
        const std::string direction = toLower(*dir);
        if (direction == "rtl" || direction == "ltr" || direction == "auto")
            out += " dir=\"" + direction + '"';
    }
    return out;
}

// Whether a part's content shows anything: text, a picture, a rule or a table.
bool showsSomething(std::string_view content)
{
    if (!plainText(content).empty())
        return true;
    HtmlTokens tokens(content);
    HtmlToken token;
    while (tokens.next(token)) {
        if (token.kind == HtmlToken::StartTag &&
            (token.name == "img" || token.name == "svg" || token.name == "hr" ||
             token.name == "table" || token.name == "video"))
            return true;
    }
    return false;
}

// The class of the element that holds part `index`, which its own style sheets are limited to.
std::string partScope(size_t index)
{
    return "tarnwick-" + partId(index);
}

// Lines 1.3 times the type size apart. Where most text is smaller than the renderer's 16 px,
// as when old-format books set it in <font size> inside paragraphs of the default size, the
// distance is set in pixels from the text's own size: a factor would apply to the paragraph's
// larger size and space the lines as for larger type. Larger type (headings, <font size>,
// <big>) spaces its lines by its own size.
//
// Code is set at 90 % of the text's size, which a monospace needs to look as large as the text
// beside it; the renderer's own choice (13 px against 16) is smaller, and <font size> inside
// <pre> would set it apart from the text around it.
std::string lineStyle(double dominantSize)
{
    constexpr double kLineSpacing = 1.3;
    constexpr double kDefaultSize = 16;
    constexpr double kCodeSize = 0.9;
    char style[320];
    if (dominantSize < kDefaultSize - 1)
        std::snprintf(style, sizeof style, "body { line-height: %.2fpx; }\n",
                      kLineSpacing * dominantSize);
    else
        std::snprintf(style, sizeof style, "body { line-height: %.1f; }\n", kLineSpacing);
    std::string out = style;
    // Scripts set larger keep the body's distance between lines: a factor would apply to their
    // larger size, a distance in pixels applies as it is.
    const std::string larger = "a.tarnwick-text." + std::string(finishnotes::kLargerScriptClass) +
                               ", span." + std::string(finishnotes::kLargerScriptClass);
    std::snprintf(style, sizeof style, " { font-size: %.2fem !important; }\n", kLargerScriptSize);
    out += larger + style;
    if (dominantSize >= kDefaultSize - 1) {
        std::snprintf(style, sizeof style, " { line-height: %.3f !important; }\n",
                      kLineSpacing / kLargerScriptSize);
        out += larger + style;
    }
    // A table's text is set at the body's size, which it would not take from <font size> around
    // the paragraphs.
    if (std::abs(dominantSize - kDefaultSize) > 1) {
        std::snprintf(style, sizeof style, "table { font-size: %.2fpx; }\n", dominantSize);
        out += style;
    }
    std::snprintf(style, sizeof style,
                  "pre, xmp, listing, code, tt, kbd, samp, p.tarnwick-code { font-size: %.2fpx; }\n"
                  "pre *, xmp *, listing *, code *, tt *, kbd *, samp * { font-size: inherit; }\n",
                  kCodeSize * dominantSize);
    return out + style;
}

std::string zoomStyle(double dominantSize)
{
    const double zoom =
        std::clamp(kBodyTextPoints / htmlmarkup::kWebKitPointsPerPixel / dominantSize,
                   kSmallestZoom, kLargestZoom);
    char style[64];
    std::snprintf(style, sizeof style, "%.3f !important; }\n", zoom);
    return std::string(htmlmarkup::kZoomRule) + style;
}

} // namespace

BookDocument buildDocument(const Book &book, PictureGuard *guard)
{
    PictureGuard ownGuard;
    PictureGuard *pictures = guard ? guard : &ownGuard;
    std::vector<SplitPart> parts;
    parts.reserve(book.parts.size());
    for (const auto &text : book.parts)
        parts.push_back(splitPart(text));

    const std::string language = languageTag(book.language);
    const FontFallback fonts(language);
    // In the book each part is a document of its own, styled by the sheets it links and the
    // styles in its head; in one document, a sheet that only some parts use (such as the
    // contents page's "li { list-style-type: none }") is limited to those parts, whose
    // elements carry the sheet's class. The text size survey reads every sheet as it is.
    std::vector<std::string> sheets;
    std::vector<std::string> surveySheets;
    std::vector<std::string> partClasses(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        partClasses[i] = partScope(i);
    const auto addSheet = [&](std::string_view css, const std::string &scope) {
        std::string sheet = fonts.extendCss(sanitizeCss(css, pictures), false);
        sheets.push_back(scope.empty() ? sheet : scopeCss(sheet, {'.' + scope}));
        surveySheets.push_back(std::move(sheet));
    };
    for (size_t s = 0; s < book.styles.size(); ++s) {
        std::vector<size_t> users;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (std::ranges::find(parts[i].linkedSheets, book.styles[s].name) !=
                parts[i].linkedSheets.end())
                users.push_back(i);
        }
        std::string scope;
        if (!users.empty() && users.size() < parts.size()) {
            scope = "tarnwick-sheet" + std::to_string(s);
            for (const size_t i : users)
                partClasses[i] += ' ' + scope;
        }
        addSheet(book.styles[s].css, scope);
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        for (const auto &style : parts[i].styles)
            addSheet(style, parts.size() > 1 ? partScope(i) : std::string());
    }

    // The cover under the name it is written as (a smaller picture's may differ).
    const std::string cover =
        book.cover.empty() ? std::string() : pictures->address(book.cover).value_or("");
    // Each part starts a page, as it does on a reader's screen, unless nothing came before it.
    std::string body;
    bool shownBefore = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The part's <body> becomes a <div> so that its class and style still apply.
        std::string content =
            sanitizeHtml("<div" + parts[i].bodyAttributes + partLanguage(parts[i].htmlAttributes) +
                             ">" + parts[i].body + "</div>",
                         rewritePartLink, pictures);
        if (i == 0 && isCoverOnly(content, cover))
            content.clear();
        const bool shows = showsSomething(content);
        body += "<div class=\"" + partClasses[i] + '"' +
                (shows && shownBefore ? " style=\"page-break-before: always\"" : "") + "><a id=\"" +
                partId(i) + "\"></a>" + content + "</div>\n";
        shownBefore = shownBefore || shows;
    }
    body = flattenDeepNesting(body);

    std::vector<TocEntry> toc = book.toc.empty() ? readNcx(book.ncx) : book.toc;
    for (TocEntry &entry : toc)
        entry.href = rewritePartLink(entry.href);
    LinkedBody linked = linkBody(body, toc, rewritePartLink(guideTocHref(book.opf, book.parts)));

    BookDocument document;
    const double dominantSize = dominantTextSize(linked.html, surveySheets);
    const std::string prepared = prepareScripts(linked.html, fonts, language, document.notes.texts);
    std::string &html = document.html;
    html = "<!DOCTYPE html>\n<html";
    // The book's language, and its direction for the parts whose markup says nothing.
    if (!language.empty())
        html += " lang=\"" + escapeHtml(language) + '"';
    if (isRightToLeft(language))
        html += " dir=\"rtl\"";
    html += ">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n";
    html += "<title>" + escapeHtml(book.title) + "</title>\n";
    if (!book.author.empty())
        html += "<meta name=\"author\" content=\"" + escapeHtml(book.author) + "\">\n";
    html += "<style>\n";
    html += zoomStyle(dominantSize);
    html += lineStyle(dominantSize);
    html += "body { font-family: " + fonts.bodyFamilies() + "; }\n";
    html += kBaseStyle;
    html += "</style>\n";
    for (const auto &sheet : sheets)
        html += "<style>\n" + sheet + "\n</style>\n";
    html += "</head>\n<body>\n" +
            groupLongFlows(indentWrappedCode(markWideTables(
                breakLongRuns(markSizedHeadings(prepared, dominantSize)), kTextBlockEms))) +
            "</body>\n</html>\n";

    document.notes.title = book.title;
    document.notes.author = book.author;
    document.notes.language = book.language;
    document.notes.cover = cover;
    document.notes.outline = std::move(linked.outline);
    return document;
}

bool writeBook(const Book &book, const std::filesystem::path &folder, const std::string &baseName,
               std::string &error, std::error_code &cause)
{
    std::vector<std::filesystem::path> written;
    auto fail = [&](const std::filesystem::path &path, int number = 0) {
        error = "cannot write " + path.string();
        cause = std::error_code(number, std::generic_category());
        std::error_code ignored;
        for (const auto &p : written)
            std::filesystem::remove(p, ignored);
        return false;
    };

    PictureGuard pictures;
    pictures.plan(book.files);
    for (const auto &bookFile : book.files) {
        if (pictures.isLeftOut(bookFile.name))
            continue;
        const BookFile *smaller = pictures.smaller(bookFile.name);
        const BookFile &file = smaller ? *smaller : bookFile;
        const auto path = folder / file.name;
        written.push_back(path);
        if (const int failed =
                writeFile(path, file.isMarkup ? sanitizeHtml(file.data, {}, &pictures) : file.data))
            return fail(path, failed);
    }
    const BookDocument document = buildDocument(book, &pictures);
    const auto notes = folder / (baseName + std::string(finishnotes::kExtension));
    written.push_back(notes);
    if (const int failed = writeFile(notes, finishnotes::write(document.notes)))
        return fail(notes, failed);
    const auto target = folder / (baseName + ".html");
    const auto temp = folder / (baseName + ".html.part");
    written.push_back(temp);
    if (const int failed = writeFile(temp, document.html))
        return fail(temp, failed);
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec)
        return fail(target);
    return true;
}

} // namespace m2h
