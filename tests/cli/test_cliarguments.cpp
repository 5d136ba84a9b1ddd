/*
 * Checks the command-line parser from outside: argument lists go in, and the filled-in options or
 * the error text are compared with what is expected. Accepted command lines go through one helper
 * that also expects the parse to succeed, while refused ones call the parser directly to get at
 * the message. The default number of jobs is worked out by a separate function of cores and free
 * memory, so it is tested with plain numbers and does not depend on the machine.
 */
#include "cliarguments.h"

#include <gtest/gtest.h>
#include <tuple>

namespace {

// A failed parse is reported with the parser's own message but does not stop the test, so the
// caller's checks still run on whatever was filled in.
CliArguments Parse(std::vector<std::string> args)
{
    CliArguments parsed;
    std::string error;
    EXPECT_TRUE(ParseCliArguments(args, parsed, error)) << error;
    return parsed;
}

TEST(CliArguments, OptionsInBothForms)
{
    // A value may follow its option or be joined to it with an equals sign. After the bare "--"
    // nothing is an option, so "-b.azw" counts as a book despite its dash.
    const CliArguments a = Parse({"-o", "out", "--page-width=148", "--page-height", "210",
                                  "--overwrite", "a.azw", "--", "-b.azw"});
    EXPECT_EQ(a.outputFolder, "out");
    EXPECT_EQ(a.pageWidth, PaperLength::FromMillimetres(148));
    EXPECT_EQ(a.pageHeight, PaperLength::FromMillimetres(210));
    EXPECT_TRUE(a.overwrite);
    EXPECT_EQ(a.inputs, (std::vector<std::string>{"a.azw", "-b.azw"}));

    const CliArguments defaults = Parse({"book.azw"});
    EXPECT_EQ(defaults.pageWidth, PaperLength::FromMillimetres(210));
    EXPECT_EQ(defaults.pageHeight, PaperLength::FromMillimetres(297));
    EXPECT_FALSE(defaults.overwrite);
    EXPECT_EQ(defaults.outputFolder, "");
    // Help and version are accepted without a book, though an empty command line is refused.
    EXPECT_TRUE(Parse({"--help"}).help);
    EXPECT_TRUE(Parse({"--version"}).version);

    // Both limits are themselves allowed; 49.9 and 1000.1 are refused further down.
    const CliArguments edges = Parse({"--page-width", "50", "--page-height", "1000", "a.azw"});
    EXPECT_EQ(edges.pageWidth, PaperLength::FromMillimetres(50));
    EXPECT_EQ(edges.pageHeight, PaperLength::FromMillimetres(1000));
    // Lengths are compared exactly in tenths of a millimetre: 215.9 is 2159 tenths, while 215.95
    // has no whole number of tenths and is refused.
    const CliArguments letter = Parse({"--page-width=215.9", "--page-height", "279.4", "a.azw"});
    EXPECT_EQ(letter.pageWidth, PaperLength::FromTenths(2159));
    EXPECT_EQ(letter.pageHeight, PaperLength::FromTenths(2794));

    // The window's named sizes, in any letter case.
    for (const auto &[name, width, height] :
         {std::tuple{"Letter", 2159, 2794}, std::tuple{"a5", 1480, 2100},
          std::tuple{"6X9", 1524, 2286}}) {
        const CliArguments named = Parse({"--page-size", name, "a.azw"});
        EXPECT_EQ(named.pageWidth, PaperLength::FromTenths(width)) << name;
        EXPECT_EQ(named.pageHeight, PaperLength::FromTenths(height)) << name;
    }
    EXPECT_EQ(Parse({"--page-size=legal", "a.azw"}).pageHeight, PaperLength::FromTenths(3556));

    // Zero can only mean that no number was given, since the parser refuses "--jobs 0".
    EXPECT_EQ(defaults.jobs, 0) << "as many as the machine takes";
    EXPECT_EQ(Parse({"-j", "3", "a.azw"}).jobs, 3);
    EXPECT_EQ(Parse({"--jobs=1", "a.azw"}).jobs, 1);
    EXPECT_EQ(Parse({"--jobs", "64", "a.azw"}).jobs, 64);
}

TEST(CliArguments, JobsByDefaultAreOnePerCoreAsFarAsFreeMemoryGoes)
{
    constexpr uint64_t kRenderer = kRendererBytes;
    const struct
    {
        unsigned cores;
        // No value means the free memory is unknown, and the cores alone decide; a known 0 still
        // gives one job.
        std::optional<uint64_t> freeBytes;
        int32_t jobs;
    } cases[] = {
        {2, std::nullopt, 2},
        {8, 64 * kRenderer, 8},
        {8, 3 * kRenderer + 1, 3},
        {4, kRenderer - 1, 1},
        {2, 0, 1},
        {0, std::nullopt, 1},
        {1000, std::nullopt, kMostJobs},
    };
    // The result is the smaller of the cores and the whole renderers that fit, kept between 1 and
    // kMostJobs: 8 cores with room for three renderers and a byte give 3.
    for (const auto &c : cases)
        EXPECT_EQ(DefaultJobCount(c.cores, c.freeBytes), c.jobs)
            << c.cores << " cores, " << c.freeBytes.value_or(0) << " bytes free";
}

TEST(CliArguments, BadCommandLinesSayWhatIsWrong)
{
    const std::pair<std::vector<std::string>, const char *> cases[] = {
        {{}, "no books given"},
        {{"--frobnicate", "a.azw"}, "unknown option '--frobnicate'"},
        {{"a.azw", "-o"}, "-o needs a value"},
        {{"--page-width", "wide", "a.azw"}, "--page-width wants millimetres"},
        {{"--page-height", "0", "a.azw"}, "--page-height wants millimetres"},
        {{"--page-width", "49.9", "a.azw"},
         "--page-width wants millimetres (to a tenth) from 50 to 1000, not '49.9'"},
        {{"--page-height", "1000.1", "a.azw"}, "--page-height wants millimetres"},
        {{"--page-width", "12x", "a.azw"}, "--page-width wants millimetres"},
        {{"--page-width", "215.95", "a.azw"}, "--page-width wants millimetres"},
        {{"-o", "out", "--beside-source", "a.azw"}, "choose either --output or --beside-source"},
        {{"--overwrite=yes", "a.azw"}, "--overwrite takes no value"},
        {{"--jobs", "0", "a.azw"}, "--jobs wants a whole number of books from 1 to 64, not '0'"},
        {{"-j", "65", "a.azw"}, "-j wants a whole number of books from 1 to 64"},
        {{"--jobs=two", "a.azw"}, "--jobs wants a whole number of books"},
        {{"a.azw", "-j"}, "-j needs a value"},
        {{"--renderer", "webkit", "a.azw"},
         "--renderer wants wkhtmltopdf, chromium or auto, not 'webkit'"},
        {{"a.azw", "--renderer"}, "--renderer needs a value"},
        {{"--page-size", "b5", "a.azw"},
         "--page-size wants a4, a5, letter, legal or 6x9, not 'b5'"},
        {{"--page-size", "a5", "--page-height", "200", "a.azw"},
         "choose either --page-size or --page-width and --page-height, not both"},
    };
    for (const auto &[args, message] : cases) {
        CliArguments parsed;
        std::string error;
        EXPECT_FALSE(ParseCliArguments(args, parsed, error)) << message;
        // Searching backwards from position 0 can match only at the start, so the table may hold
        // just the beginning of a message.
        EXPECT_EQ(error.rfind(message, 0), 0u) << error;
    }
}

} // namespace
