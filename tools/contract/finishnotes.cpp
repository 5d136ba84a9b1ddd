/*
 * Turns a book's notes into lines of tab-separated fields and back. Writing flattens each value to
 * a single line, so that reading can split at line ends and tabs without any escaping; a tab in a
 * title therefore comes back as a space. Reading is lenient: a line with an unexpected key, field
 * count or number is passed over and the rest still counts.
 */
#include "finishnotes.h"

#include <charconv>

namespace finishnotes {

namespace {

// It holds no tab, so read() sees a line of one field and passes over it.
constexpr std::string_view kHeader = "tarnwick-notes 1";

// Values are single lines: tabs and line ends would break the format.
std::string oneLine(std::string_view value)
{
    std::string out(value);
    for (char &c : out) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    return out;
}

// Gives one field more than there are tabs, empty ones included: "outline<TAB>1<TAB>0<TAB>" makes
// four, the last empty. The views point into the line's own text and are good only while that
// lives.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos)
            return out;
        start = tab + 1;
    }
}

// The whole text has to be a number that fits an int: "12" gives 12, while "", "12x" and "+5" give
// -1.
int number(std::string_view text)
{
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

} // namespace

std::string write(const Notes &notes)
{
    std::string out(kHeader);
    out += '\n';
    const auto line = [&out](std::string_view key, std::string_view value) {
        if (!value.empty())
            out.append(key).append("\t").append(oneLine(value)).append("\n");
    };
    line("title", notes.title);
    line("author", notes.author);
    line("language", notes.language);
    line("cover", notes.cover);
    for (const OutlineEntry &entry : notes.outline) {
        out += "outline\t" + std::to_string(entry.level) + '\t' + std::to_string(entry.target) +
               '\t' + oneLine(entry.title) + '\n';
    }
    // Empty texts are written too, since a text's number is its place in the list: leaving one out
    // would renumber those after it.
    for (const std::string &text : notes.texts)
        out += "text\t" + oneLine(text) + '\n';
    return out;
}

Notes read(std::string_view text)
{
    Notes notes;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const auto f = fields(text.substr(start, end - start));
        start = end + 1;
        if (f.size() == 2) {
            if (f[0] == "title")
                notes.title = f[1];
            else if (f[0] == "author")
                notes.author = f[1];
            else if (f[0] == "language")
                notes.language = f[1];
            else if (f[0] == "cover")
                notes.cover = f[1];
            else if (f[0] == "text")
                notes.texts.emplace_back(f[1]);
        } else if (f.size() == 4 && f[0] == "outline") {
            const int level = number(f[1]);
            const int target = number(f[2]);
            if (level >= 1 && target >= 0)
                notes.outline.push_back({level, target, std::string(f[3])});
        }
    }
    return notes;
}

int targetOf(std::string_view address, std::string_view prefix)
{
    // The last occurrence counts, so a file name may come before the prefix:
    // "book.html#tarnwick-link-12" gives 12.
    const size_t at = address.rfind(prefix);
    if (at == std::string_view::npos)
        return -1;
    return number(address.substr(at + prefix.size()));
}

} // namespace finishnotes
