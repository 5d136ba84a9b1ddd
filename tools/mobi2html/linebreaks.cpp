#include "linebreaks.h"

#include "htmltokens.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace m2h {

namespace {

// Runs shorter than this are words, which break only at their ends.
constexpr size_t kLongRun = 16;
// A break inside a long run leaves at least this many characters on either side of it.
constexpr size_t kShortestPiece = 4;
// A run that goes on this long without a sign breaks anyway.
constexpr size_t kLongestPiece = 32;

bool isSign(char c)
{
    return std::string_view("/._-=?,;:)]}|\\").find(c) != std::string_view::npos;
}

// One character of a run: a byte, or a whole character reference.
struct RunCharacter
{
    size_t begin = 0;
    size_t end = 0;
    char sign = 0; // the character when it is a sign
};

// Characters of ASCII text without a space, from `at`; stops at a space or another script.
std::vector<RunCharacter> runAt(std::string_view text, size_t at)
{
    std::vector<RunCharacter> run;
    while (at < text.size()) {
        const char c = text[at];
        if (isHtmlSpace(c) || static_cast<unsigned char>(c) >= 0x80)
            break;
        size_t end = at + 1;
        if (c == '&') {
            const size_t semicolon = text.find(';', at);
            if (semicolon != std::string_view::npos && semicolon - at <= 32)
                end = semicolon + 1;
        }
        run.push_back({at, end, isSign(c) ? c : char(0)});
        at = end;
    }
    return run;
}

void appendBrokenText(std::string_view text, std::string &out)
{
    size_t at = 0;
    while (at < text.size()) {
        const std::vector<RunCharacter> run = runAt(text, at);
        if (run.empty()) {
            out += text[at++];
            continue;
        }
        const size_t end = run.back().end;
        if (run.size() < kLongRun) {
            out.append(text.substr(at, end - at));
            at = end;
            continue;
        }
        size_t piece = 0; // characters since the last place to break
        for (size_t i = 0; i < run.size(); ++i) {
            out.append(text.substr(run[i].begin, run[i].end - run[i].begin));
            ++piece;
            const size_t left = run.size() - 1 - i;
            // After the last of a group of signs ("://"), with room on both sides.
            const bool atSign = run[i].sign && (left == 0 || !run[i + 1].sign) &&
                                piece >= kShortestPiece && left >= kShortestPiece;
            if ((atSign || piece >= kLongestPiece) && left > 0) {
                out += "<wbr>";
                piece = 0;
            }
        }
        at = end;
    }
}

// More columns than any page can show.
constexpr size_t kMostColumns = 1000;

// The widths of a table's columns, in characters of their longest unbreakable piece.
struct TableSurvey
{
    size_t startTag = 0; // where the table's start tag begins in the output
    size_t startTagLength = 0;
    std::vector<size_t> columns;
    size_t column = 0;    // of the current cell, counted from 0
    size_t cellWidth = 0; // its longest piece so far
    size_t span = 1;
    bool inCell = false;

    void endCell()
    {
        if (!inCell)
            return;
        // A cell over several columns shares its width among them.
        const size_t share = (cellWidth + span - 1) / span;
        // Columns after kMostColumns are not counted: so many are too wide for any page anyway.
        span = std::min(span, kMostColumns - std::min(column, kMostColumns));
        if (columns.size() < column + span)
            columns.resize(column + span, 0);
        for (size_t c = column; c < column + span; ++c)
            columns[c] = std::max(columns[c], share);
        column += span;
        inCell = false;
        cellWidth = 0;
    }
};

// The longest piece of text between spaces and places to break, in characters.
size_t longestPiece(std::string_view text, size_t &current)
{
    size_t longest = current;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (isHtmlSpace(c)) {
            current = 0;
            continue;
        }
        if (c == '&') {
            const size_t semicolon = text.find(';', at);
            if (semicolon != std::string_view::npos && semicolon - at <= 32)
                at = semicolon;
        } else if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) {
            continue; // a continuation byte of the character before
        }
        longest = std::max(longest, ++current);
    }
    return longest;
}

bool isPreformatted(std::string_view name)
{
    return name == "pre" || name == "xmp" || name == "listing";
}

// A start tag as it opens again on the next line: without its id, which only one may have.
std::string reopened(std::string_view tag)
{
    const size_t id = tag.find(" id=\"");
    if (id == std::string_view::npos)
        return std::string(tag);
    const size_t end = tag.find('"', id + 5);
    if (end == std::string_view::npos)
        return std::string(tag);
    return std::string(tag.substr(0, id)) + std::string(tag.substr(end + 1));
}

// The content of one preformatted element, line by line; false if it holds anything but
// text and inline elements.
bool splitCodeLines(const std::vector<HtmlToken> &content, std::string &out)
{
    // Each line opens again the elements open at its start: so many at most, or the copies of
    // deeply nested markup would grow with the square of its size.
    constexpr size_t kDeepest = 16;
    size_t depth = 0;
    for (const HtmlToken &token : content) {
        if (token.kind != HtmlToken::Text && !isPhrasingElement(token.name))
            return false;
        if (token.kind == HtmlToken::StartTag && !isVoidElement(token.name) && !token.selfClosing)
            ++depth;
        else if (token.kind == HtmlToken::EndTag && depth > 0)
            --depth;
        if (depth > kDeepest)
            return false;
    }
    const std::string open = '<' + std::string(kCodeLineElement) + '>';
    const std::string close = "</" + std::string(kCodeLineElement) + '>';
    std::vector<const HtmlToken *> inlines; // open inside the current line
    out += open;
    bool lineEnded = false; // a line ended, and the next has not begun
    const auto beginLine = [&] {
        if (!lineEnded)
            return;
        for (auto it = inlines.rbegin(); it != inlines.rend(); ++it)
            out += "</" + (*it)->name + '>';
        out += close + open;
        for (const HtmlToken *tag : inlines)
            out += reopened(tag->raw);
        lineEnded = false;
    };
    bool first = true;
    for (const HtmlToken &token : content) {
        if (token.kind == HtmlToken::Text) {
            std::string_view text = token.raw;
            // A line end right after the start tag is no line: the parser drops it.
            if (first && text.starts_with('\n'))
                text.remove_prefix(1);
            else if (first && text.starts_with("\r\n"))
                text.remove_prefix(2);
            first = false;
            size_t at = 0;
            while (at < text.size()) {
                beginLine();
                const size_t end = text.find('\n', at);
                const size_t stop = end == std::string_view::npos ? text.size() : end + 1;
                out.append(text.substr(at, stop - at));
                lineEnded = end != std::string_view::npos;
                at = stop;
            }
            continue;
        }
        first = false;
        if (token.kind == HtmlToken::EndTag) {
            out.append(token.raw);
            for (auto it = inlines.rbegin(); it != inlines.rend(); ++it) {
                if ((*it)->name == token.name) {
                    inlines.erase(std::next(it).base(), inlines.end());
                    break;
                }
            }
            continue;
        }
        beginLine();
        out.append(token.raw);
        if (token.name == "br")
            lineEnded = true;
        else if (!isVoidElement(token.name) && !token.selfClosing)
            inlines.push_back(&token);
    }
    out += close;
    return true;
}

// Whether a paragraph's content is lines of code as old-format books write preformatted text:
// lines ended by <br>, all their text in a monospace (<tt>, <code>, <kbd>, <samp>), and no
// line end in the text, which would start a line of its own once spaces are kept.
bool isCodeParagraph(const std::vector<HtmlToken> &content)
{
    size_t monospace = 0;
    bool lines = false;
    bool text = false;
    for (const HtmlToken &token : content) {
        if (token.kind == HtmlToken::Text) {
            if (token.raw.find('\n') != std::string_view::npos)
                return false;
            const bool shown =
                std::ranges::any_of(token.raw, [](char c) { return !isHtmlSpace(c); });
            if (shown && monospace == 0)
                return false;
            text = text || shown;
            continue;
        }
        lines = lines || token.name == "br";
        if (token.name == "tt" || token.name == "code" || token.name == "kbd" ||
            token.name == "samp") {
            if (token.kind == HtmlToken::StartTag)
                ++monospace;
            else if (monospace > 0)
                --monospace;
        }
    }
    return lines && text;
}

} // namespace

std::string indentWrappedCode(std::string_view body)
{
    std::string out;
    size_t copied = 0;
    HtmlTokens tokens(body);
    HtmlToken token;
    while (true) {
        const size_t tagBegin = tokens.position();
        if (!tokens.next(token))
            break;
        const bool paragraph = token.name == "p";
        if (token.kind != HtmlToken::StartTag || token.selfClosing ||
            !(paragraph || isPreformatted(token.name)))
            continue;
        const size_t contentBegin = tokens.position();
        std::vector<HtmlToken> content;
        size_t depth = 1;
        size_t contentEnd = contentBegin;
        HtmlToken inner;
        while (depth > 0) {
            contentEnd = tokens.position();
            if (!tokens.next(inner))
                break;
            // A paragraph holds nothing but a line's elements; anything else ends the search.
            if (paragraph && inner.kind != HtmlToken::Text && inner.name != "p" &&
                !isPhrasingElement(inner.name))
                break;
            if (inner.name == token.name)
                depth += inner.kind == HtmlToken::StartTag ? 1 : -1;
            if (depth > 0)
                content.push_back(inner);
        }
        std::string lines;
        if (depth > 0 || (paragraph && !isCodeParagraph(content)) ||
            !splitCodeLines(content, lines))
            continue;
        out.append(body.substr(copied, tagBegin - copied));
        out += paragraph ? withClass(body.substr(tagBegin, contentBegin - tagBegin), kCodeClass)
                         : std::string(body.substr(tagBegin, contentBegin - tagBegin));
        out += lines;
        copied = contentEnd;
    }
    out.append(body.substr(copied));
    return out;
}

std::string breakLongRuns(std::string_view body)
{
    std::string out;
    out.reserve(body.size() + body.size() / 16);
    HtmlTokens tokens(body);
    HtmlToken token;
    bool raw = false; // inside <style> or <script>, whose text is no text
    while (tokens.next(token)) {
        if (token.kind == HtmlToken::Text && !raw) {
            appendBrokenText(token.raw, out);
            continue;
        }
        if (token.name == "style" || token.name == "script")
            raw = token.kind == HtmlToken::StartTag && !token.selfClosing;
        out.append(token.raw);
    }
    return out;
}

std::string markWideTables(std::string_view body, double textWidthEms)
{
    // Characters of body type are about 0.5 em wide on average (code's monospace at 90 % of the
    // size, 0.54), and each column takes about 1 em of padding and rules.
    constexpr double kCharacterEms = 0.5;
    constexpr double kColumnEms = 1;
    std::vector<TableSurvey> open;
    std::vector<std::pair<size_t, size_t>> wide; // start tags: where, how long
    std::string out;
    out.reserve(body.size());
    size_t piece = 0;
    HtmlTokens tokens(body);
    HtmlToken token;
    while (tokens.next(token)) {
        const size_t at = out.size();
        out.append(token.raw);
        if (token.kind == HtmlToken::Text) {
            if (!open.empty() && open.back().inCell)
                open.back().cellWidth =
                    std::max(open.back().cellWidth, longestPiece(token.raw, piece));
            continue;
        }
        // A tag ends a piece only where it gives a place to break.
        if (token.name == "wbr" || token.name == "br" || token.name == "td" || token.name == "th" ||
            token.name == "p" || token.name == "div" || token.name == "li")
            piece = 0;
        if (token.name == "table") {
            if (token.kind == HtmlToken::StartTag) {
                open.push_back({});
                open.back().startTag = at;
                open.back().startTagLength = token.raw.size();
                continue;
            }
            if (open.empty())
                continue;
            TableSurvey &table = open.back();
            table.endCell();
            double ems = 0;
            for (const size_t width : table.columns)
                ems += double(width) * kCharacterEms + kColumnEms;
            if (ems > textWidthEms)
                wide.emplace_back(table.startTag, table.startTagLength);
            // A table inside a cell makes that cell as wide as itself.
            const size_t width = size_t(ems / kCharacterEms);
            open.pop_back();
            if (!open.empty() && open.back().inCell)
                open.back().cellWidth = std::max(open.back().cellWidth, width);
            continue;
        }
        if (open.empty())
            continue;
        TableSurvey &table = open.back();
        if (token.name == "tr") {
            table.endCell();
            table.column = 0;
        } else if (token.name == "td" || token.name == "th") {
            table.endCell();
            if (token.kind == HtmlToken::StartTag) {
                table.inCell = true;
                table.span = 1;
                if (const std::string *span = token.attribute("colspan"))
                    table.span = size_t(std::clamp(std::atoi(span->c_str()), 1, 1000));
            }
        }
    }
    // Each wide table's class, from the last so that earlier places stay where they are (an
    // inner table ends, and so is found, before the table around it).
    std::ranges::sort(wide);
    for (auto it = wide.rbegin(); it != wide.rend(); ++it)
        out.replace(
            it->first, it->second,
            withClass(std::string_view(out).substr(it->first, it->second), kWideTableClass));
    return out;
}

} // namespace m2h
