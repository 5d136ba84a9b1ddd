/*
 * Turns the words of a command line into a CliArguments and builds the help text that describes
 * them. ParseCliArguments reads the words in one pass, stops at the first bad one with a message,
 * and compares options with one another once the pass is over. The small parsers it uses write
 * their result only when the whole text is valid and in range. Help and error messages take names
 * and limits from the same tables and constants as the checks. The parser leaves `jobs` at 0 when
 * the option is absent; DefaultJobCount can work out a number from cores and free memory.
 */
#include "cliarguments.h"

#include "azwpdfeng.h"
#include "textconv.h"

#include <algorithm>
#include <charconv>

// The separator brings the dot, so the extensions in the table are stored without one: "azw" and
// "mobi" become ".azw, .mobi".
std::string BookExtensionsText()
{
    std::string text;
    for (const BookKind &kind : BookKinds())
        text += (text.empty() ? "." : ", .") + ToUtf8(kind.Extension);
    return text;
}

std::string CliUsage()
{
    // The result is used below without a test, so the default width and height must together match
    // an entry of the named sizes. Check this when changing either default.
    const NamedPageSize *defaultSize =
        NamedPageSizeOf({COptions::kDefaultPageWidth, COptions::kDefaultPageHeight});
    std::string names;
    for (const NamedPageSize &named : NamedPageSizes())
        names += std::string(names.empty() ? "" : ", ") + std::string(named.Name);
    // Relies on "letter" staying in the table of named sizes.
    const PageSize letter = FindNamedPageSize("letter")->Size;
    std::string usage =
        "Usage: tarnwick-cli [options] BOOK|FOLDER...\n"
        "Converts e-books (" +
        BookExtensionsText() +
        ") to PDF. A folder stands for the books\n"
        "directly inside it. KFX books are not supported.\n"
        "\n"
        "Options:\n"
        "  -o, --output DIR       write the PDFs into DIR\n"
        "      --beside-source    write each PDF beside its book (the default)\n"
        "      --page-size NAME   " +
        names + " (default " + std::string(defaultSize->Name) +
        ")\n"
        "      --page-width MM    page width in millimetres, to a tenth (default " +
        COptions::kDefaultPageWidth.ToString() +
        ")\n"
        "      --page-height MM   page height in millimetres, to a tenth (default " +
        COptions::kDefaultPageHeight.ToString() +
        ")\n"
        "      --renderer NAME    wkhtmltopdf, chromium or auto (default auto: wkhtmltopdf\n"
        "                         where it is installed, else the Chromium renderer)\n"
        "      --overwrite        replace existing PDFs (default: skip those books)\n"
        "  -j, --jobs N           convert up to N books at once (default: one per core, as\n"
        "                         many as fit in the free memory)\n"
        "  -q, --quiet            print only errors\n"
        "      --json             print one JSON object per book on standard output:\n"
        "                         book, pdf, status (converted, skipped, failed or\n"
        "                         stopped), reason, pages and seconds\n"
        "  -v, --verbose          show the tools' own output\n"
        "      --version          show the version\n"
        "  -h, --help             show this help\n"
        "\n"
        "Page sizes run from " +
        kSmallestPageLength.ToString() + " to " + kLargestPageLength.ToString() +
        " mm; US Letter is " + letter.Width.ToString() + " x " + letter.Height.ToString() +
        ". A book whose PDF\n";
    // Carries on the sentence that `usage` breaks off at "A book whose PDF"; edit the two ends
    // together.
    return usage +
           "exists is skipped, not failed. Results go to standard output, failures and\n"
           "warnings to standard error. The output folder is checked before the first book.\n"
           "Ctrl-C, SIGTERM or SIGHUP (the terminal closing) stops the run: the tools at\n"
           "work are ended, the books in progress are left unconverted and their temporary\n"
           "files are removed; the PDFs written so far stay. A second one ends the program\n"
           "at once.\n"
           "\n"
           "Exit status:\n"
           "  0      no book failed\n"
           "  1      a book failed, or the run was stopped\n"
           "  2      a bad command line, or an output folder that cannot be written\n"
           "  128+N  signal N stopped the run\n";
}

namespace {

// Accepts a number only if it fills the whole text: "4x" stops before the x and fails, as do an
// empty text, a leading space or plus sign, and a number too big for 32 bits. Both bounds are
// inclusive, and `value` keeps its old content on failure.
bool ParseWhole(const std::string &text, int32_t smallest, int32_t largest, int32_t &value)
{
    int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < smallest ||
        parsed > largest)
        return false;
    value = parsed;
    return true;
}

// Both limits are themselves allowed; on failure `value` is left as it was.
bool ParseMillimetres(const std::string &text, PaperLength &value)
{
    const std::optional<PaperLength> parsed = PaperLength::Parse(text);
    if (!parsed || *parsed < kSmallestPageLength || *parsed > kLargestPageLength)
        return false;
    value = *parsed;
    return true;
}

// "a4, a5, letter, legal or 6x9"
std::string PageSizeNames()
{
    std::string names;
    const auto sizes = NamedPageSizes();
    for (size_t i = 0; i < sizes.size(); ++i) {
        // The last name is joined with " or ", the ones before it with a comma; a single name gets
        // neither.
        if (i > 0)
            names += i + 1 == sizes.size() ? " or " : ", ";
        names += sizes[i].Name;
    }
    return names;
}

} // namespace

// Fields are set but never reset, so `out` should come in fresh, and after a false return it may
// be partly filled. When an option with a value is repeated, the last one wins.
bool ParseCliArguments(const std::vector<std::string> &args, CliArguments &out, std::string &error)
{
    bool optionsEnded = false;
    // Held back until the pass is over, so that a clash with a single side is found in whichever
    // order the options come.
    std::optional<PageSize> pageSize; // --page-size
    bool sideGiven = false;           // --page-width or --page-height
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // A lone "-" and an empty word count as inputs, and after "--" so does everything else,
        // which lets a book's name begin with a dash.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            out.inputs.push_back(arg);
            continue;
        }
        // "--name=value" and "--name value" alike.
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        // Only words beginning with "--" are split, at their first equals sign: "--output=a=b"
        // gives the value "a=b", while "-j=4" stays whole and ends as an unknown option.
        if (const size_t equals = arg.find('=');
            arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            inlineValue = true;
        }
        // Advances `i` past a value given as its own word, so the loop does not take it for a
        // book. That word is taken as it stands, even if it begins with a dash.
        const auto takeValue = [&]() -> bool {
            if (inlineValue)
                return true;
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        if (name == "--") {
            optionsEnded = true;
        } else if (name == "-h" || name == "--help") {
            out.help = true;
        } else if (name == "--version") {
            out.version = true;
        } else if (name == "-v" || name == "--verbose") {
            out.verbose = true;
        } else if (name == "-q" || name == "--quiet") {
            out.quiet = true;
        } else if (name == "--json") {
            out.json = true;
        } else if (name == "--overwrite") {
            out.overwrite = true;
        } else if (name == "--beside-source") {
            out.besideSource = true;
        } else if (name == "-o" || name == "--output") {
            if (!takeValue())
                return false;
            // An empty folder in `out` means beside each book, so "--output=" is refused here
            // instead of quietly meaning that.
            if (value.empty()) {
                error = name + " needs a folder";
                return false;
            }
            out.outputFolder = value;
        } else if (name == "--page-width" || name == "--page-height") {
            if (!takeValue())
                return false;
            // Noted separately because a side given with its default value looks the same in `out`
            // as one never given.
            sideGiven = true;
            PaperLength &field = name == "--page-width" ? out.pageWidth : out.pageHeight;
            if (!ParseMillimetres(value, field)) {
                error = name + " wants millimetres (to a tenth) from " +
                        kSmallestPageLength.ToString() + " to " + kLargestPageLength.ToString() +
                        ", not '" + value + "'";
                return false;
            }
        } else if (name == "--page-size") {
            if (!takeValue())
                return false;
            const NamedPageSize *named = FindNamedPageSize(value);
            if (!named) {
                error = name + " wants " + PageSizeNames() + ", not '" + value + "'";
                return false;
            }
            pageSize = named->Size;
        } else if (name == "--renderer") {
            if (!takeValue())
                return false;
            const std::optional<RendererChoice> choice = RendererChoiceFromName(value);
            if (!choice) {
                error = name + " wants wkhtmltopdf, chromium or auto, not '" + value + "'";
                return false;
            }
            out.renderer = *choice;
        } else if (name == "-j" || name == "--jobs") {
            if (!takeValue())
                return false;
            // The lower bound of 1 keeps 0 free to mean that no number was given.
            if (!ParseWhole(value, 1, kMostJobs, out.jobs)) {
                error = name + " wants a whole number of books from 1 to " +
                        std::to_string(kMostJobs) + ", not '" + value + "'";
                return false;
            }
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
        // Flags reach this point with their field already set, so "--quiet=1" is refused here. A
        // new option that takes a value must be added to this list, or its "--name=value" form
        // fails.
        if (inlineValue && name != "-o" && name != "--output" && name != "--page-width" &&
            name != "--page-height" && name != "--page-size" && name != "--jobs" &&
            name != "--renderer") {
            error = name + " takes no value";
            return false;
        }
    }
    // Returns before the checks below, so --help needs no book; a bad word anywhere in the line
    // has already failed by now.
    if (out.help || out.version)
        return true;
    if (!out.outputFolder.empty() && out.besideSource) {
        error = "choose either --output or --beside-source, not both";
        return false;
    }
    if (pageSize) {
        if (sideGiven) {
            error = "choose either --page-size or --page-width and --page-height, not both";
            return false;
        }
        // Both sides come from the named size together, replacing the defaults.
        out.pageWidth = pageSize->Width;
        out.pageHeight = pageSize->Height;
    }
    if (out.inputs.empty()) {
        error = "no books given";
        return false;
    }
    return true;
}

// A core count of 0, which the standard library reports when it does not know, is treated as 1.
// With 16 cores and 4 GiB free, 4096 / 500 allows 8 renderers, so the answer is 8. Under 500 MiB
// the division gives 0, which is raised to 1. The cap of kMostJobs makes the cast at the end fit.
int32_t DefaultJobCount(unsigned cores, std::optional<uint64_t> freeBytes)
{
    uint64_t jobs = std::clamp<uint64_t>(cores, 1, uint64_t(kMostJobs));
    if (freeBytes)
        jobs = std::min(jobs, std::max<uint64_t>(1, *freeBytes / kRendererBytes));
    return int32_t(jobs);
}
