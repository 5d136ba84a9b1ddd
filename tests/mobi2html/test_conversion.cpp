// Runs the real mobi2html on the committed test books.

#include "bookreader.h"
#include "failreason.h"
#include "finishnotes.h"
#include "linkedbook.h"
#include "testsupport.h"
#include "toolreason.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

// What one run left behind. The html path is where the result is expected, whether or not the run
// wrote it, so a test looks at the exit code before it relies on the text.
struct Conversion
{
    ProcessResult result;
    fs::path folder;
    fs::path html;
    std::string text;
};

// Converts into <temp>/out so that anything written beside the folder would show.
Conversion convert(const TempHome &temp, const std::string &book)
{
    Conversion c;
    c.folder = temp.Path() / "out";
    c.result = RunProcess({MOBI2HTML_PATH, TestData(book).string(), c.folder.string()});
    // The result is named after the book without its extension: sample.azw becomes
    // out/sample.html.
    c.html = c.folder / (fs::path(book).stem().string() + ".html");
    c.text = ReadFile(c.html);
    return c;
}

// Returns the first capture group of each match, in the order of the text and without regard to
// case. The pattern must therefore have a group; without one each result would be an empty string.
std::vector<std::string> matches(const std::string &text, const std::string &pattern)
{
    std::vector<std::string> found;
    // The iterators keep a pointer to the expression, so it needs a name and must live as long as
    // the loop.
    const std::regex re(pattern, std::regex::icase);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[1].str());
    return found;
}

std::vector<std::string> imageSources(const std::string &html)
{
    // The last quote is escaped because a bracket followed directly by a quote would end the raw
    // string early. The expression itself reads it as a plain quote.
    return matches(html, R"(<img\b[^>]*\bsrc="([^"]*)\")");
}

// Lists one level only, folders included. A set makes the comparison independent of the order in
// which the file system returns the names.
std::set<std::string> entriesOf(const fs::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Tells the picture type from the first bytes and returns it as an extension without the dot.
// Empty, short or unknown data gives "?", which matches no expected type.
std::string magicOf(const fs::path &path)
{
    const std::string data = ReadFile(path).substr(0, 8);
    if (data.starts_with("GIF8"))
        return "gif";
    if (data.starts_with("\xFF\xD8\xFF"))
        return "jpg";
    if (data.starts_with("\x89PNG"))
        return "png";
    return "?";
}

// One book that must convert, with what its HTML must hold. An empty pictureTypes means that the
// book must come out with no pictures at all.
struct GoodBook
{
    std::string file;
    std::string title;
    std::string author;
    std::string sentence;
    std::set<std::string> pictureTypes;
};

class GoodBookTest : public testing::TestWithParam<GoodBook>
{
};

} // namespace

TEST_P(GoodBookTest, ConvertsIntoOneSelfContainedHtmlFile)
{
    const GoodBook &book = GetParam();
    TempHome temp;
    const Conversion c = convert(temp, book.file);

    ASSERT_EQ(c.result.ExitCode, 0) << c.result.Errors;
    EXPECT_EQ(c.result.Errors, "");
    ASSERT_TRUE(fs::is_regular_file(c.html));
    EXPECT_EQ(entriesOf(temp.Path()), std::set<std::string>{"out"}) << "wrote beside the folder";

    // A missing charset gives npos, the largest value, so the comparison fails then too. A missing
    // title would let it pass, which the next check catches.
    const size_t charset = c.text.find("<meta charset=\"utf-8\">");
    EXPECT_LT(charset, c.text.find("<title>")) << "charset must come early in <head>";
    EXPECT_NE(c.text.find("<title>" + book.title + "</title>"), std::string::npos);
    EXPECT_NE(c.text.find("<meta name=\"author\" content=\"" + book.author + "\">"),
              std::string::npos);
    EXPECT_NE(c.text.find(book.sentence), std::string::npos);
    EXPECT_EQ(c.text.find(".html.part"), std::string::npos);
    // The notes lie beside the HTML under the same name and open with the format line and the
    // title.
    const std::string notes = ReadFile(c.folder / (fs::path(book.file).stem().string() + ".notes"));
    EXPECT_TRUE(notes.starts_with("tarnwick-notes 1\ntitle\t" + book.title + "\n")) << notes;

    std::set<std::string> types;
    const auto sources = imageSources(c.text);
    EXPECT_EQ(sources.empty(), book.pictureTypes.empty());
    for (const auto &src : sources) {
        const fs::path file = c.folder / src;
        // Must stop here when the file is missing, because canonical() throws for a path that does
        // not exist.
        ASSERT_TRUE(fs::is_regular_file(file)) << src << " does not resolve";
        // Both paths are resolved first, so a source with ".." or through a symbolic link cannot
        // pass as a file directly in the folder.
        EXPECT_EQ(fs::canonical(file).parent_path(), fs::canonical(c.folder)) << src;
        // The name must agree with the bytes: a JPEG stored as .gif fails here.
        EXPECT_EQ(file.extension().string(), "." + magicOf(file)) << src;
        types.insert(magicOf(file));
    }
    // Compares both ways: a type that got lost fails, and so does one that was not expected.
    EXPECT_EQ(types, book.pictureTypes);
}

INSTANTIATE_TEST_SUITE_P(
    Books, GoodBookTest,
    testing::Values(GoodBook{"oldformat.azw",
                             "Old Format Sample",
                             "Ada Testwright",
                             "The quick brown fox jumps over the lazy dog.",
                             {"gif", "jpg", "png"}},
                    GoodBook{"hybrid.azw",
                             "Hybrid Sample",
                             "Ada Testwright",
                             "Pack my box with five dozen liquor jugs.",
                             {"jpg"}},
                    GoodBook{"sample.azw",
                             "Tarnwick Sample",
                             "The Tarnwick Authors",
                             "Tarnwick turns this sample book into a PDF.",
                             {"jpg"}},
                    GoodBook{"cp1252.azw",
                             "Café “CP1252” Sample",
                             "Renée Würth",
                             "“Smart quotes”, naïve café, Würth — 10 € and a ‘single’ quote…",
                             {}}),
    [](const testing::TestParamInfo<GoodBook> &info) {
        // The test framework takes only letters, digits and underscores in these names and wants
        // each one once, so a book with a hyphen in its file name would need another naming rule.
        return fs::path(info.param.file).stem().string();
    });

TEST(Mobi2Html, OldFormatKeepsTextStructureAndGifReferences)
{
    TempHome temp;
    const Conversion c = convert(temp, "oldformat.azw");
    ASSERT_EQ(c.result.ExitCode, 0) << c.result.Errors;

    EXPECT_NE(c.text.find("“Curly quotes”, café, Müller, naïve — and an en dash – too."),
              std::string::npos);
    EXPECT_NE(c.text.find("<table"), std::string::npos);
    EXPECT_NE(c.text.find("<li"), std::string::npos);
    // The GIF-to-JPEG step later looks for exactly this form.
    EXPECT_TRUE(std::regex_search(c.text, std::regex(R"(<img [^>]*src="[^"]+\.gif")")));

    // Internal links of the book go to places marked inside the document.
    const auto targets = matches(c.text, R"(<a\b[^>]*\bhref="tarnwick-link:(\d+)\")");
    // Without this check the loop below would pass on a document that has lost its links.
    EXPECT_FALSE(targets.empty());
    for (const auto &target : targets)
        EXPECT_NE(c.text.find("href=\"tarnwick-anchor:" + target + "\""), std::string::npos)
            << target;
}

TEST(Mobi2Html, HybridBookHasBothChaptersInOrderWithWorkingLinks)
{
    TempHome temp;
    const Conversion c = convert(temp, "hybrid.azw");
    ASSERT_EQ(c.result.ExitCode, 0) << c.result.Errors;

    const size_t one = c.text.find("Chapter One: The Box");
    const size_t two = c.text.find("Chapter Two: The Jugs");
    ASSERT_NE(one, std::string::npos);
    ASSERT_NE(two, std::string::npos);
    EXPECT_LT(one, two);
    // The first and last occurrence are the same when the sentence stands there once. They would
    // also agree if it were absent, which the test of the good books rules out for this file.
    EXPECT_EQ(c.text.find("Pack my box"), c.text.rfind("Pack my box")) << "text read twice";
    // The book's own styles are kept, after the base style sheet.
    EXPECT_LT(c.text.find("max-width: 100%"), c.text.find("color: #204060"));

    const auto targets = matches(c.text, R"(<a\b[^>]*\bhref="tarnwick-link:(\d+)\")");
    EXPECT_GE(targets.size(), 2u);
    for (const auto &target : targets)
        EXPECT_NE(c.text.find("href=\"tarnwick-anchor:" + target + "\""), std::string::npos)
            << target;
    // Links between the book's parts name the part's file. No such name may be left, since
    // everything now lies in one document.
    EXPECT_EQ(c.text.find("part00001.html"), std::string::npos);
}

TEST(Mobi2Html, LinkedBooksLeaveTheirTableOfContentsAndCoverForTheFinishingStep)
{
    // The linked books share one list of titles, and each brings its own levels in the same order,
    // so levels[i] belongs to kLinkedBookTitles[i].
    for (const auto &[file, levels] : kLinkedBooks) {
        SCOPED_TRACE(file);
        TempHome temp;
        const Conversion c = convert(temp, file);
        ASSERT_EQ(c.result.ExitCode, 0) << c.result.Errors;
        const finishnotes::Notes notes =
            finishnotes::read(ReadFile(c.folder / (fs::path(file).stem().string() + ".notes")));
        EXPECT_EQ(notes.title, "Linked Sample");
        EXPECT_EQ(notes.author, "Ada Testwright");
        EXPECT_EQ(notes.language, "en");
        // The cover is a file name relative to the output folder. The picture has to be there
        // although the text does not refer to it.
        EXPECT_EQ(magicOf(c.folder / notes.cover), "jpg");
        ASSERT_EQ(notes.outline.size(), kLinkedBookTitles.size());
        for (size_t i = 0; i < kLinkedBookTitles.size(); ++i) {
            EXPECT_EQ(notes.outline[i].title, kLinkedBookTitles[i]);
            EXPECT_EQ(notes.outline[i].level, levels[i]) << kLinkedBookTitles[i];
            // Each entry's place is marked in the HTML.
            EXPECT_NE(c.text.find("href=\"tarnwick-anchor:" +
                                  std::to_string(notes.outline[i].target) + "\""),
                      std::string::npos)
                << kLinkedBookTitles[i];
        }
        // The cover gets a page of its own from the finishing step, not one in the text.
        EXPECT_EQ(c.text.find(notes.cover), std::string::npos);
        // The small body type (13 px in the old book, 9 pt = 12 px in the new one) is zoomed
        // to the reading size, about 20 px.
        const auto zoom = matches(c.text, R"(html \{ zoom: ([0-9.]+) !important; \})");
        ASSERT_EQ(zoom.size(), 1u);
        // Size times zoom must come to about 19.9 px: a zoom near 1.66 for the 12 px book and near
        // 1.53 for the 13 px one.
        EXPECT_NEAR(std::stod(zoom[0]) * (std::string(file) == "linked.azw" ? 12 : 13), 19.9, 0.1);
    }
}

TEST(Mobi2Html, BooksInOtherScriptsCarryTheirLanguageDirectionAndFonts)
{
    const struct
    {
        const char *file;
        const char *html;       // the document's start tag
        const char *firstFonts; // the start of the document's own font list
        const char *sentence;
    } cases[] = {
        {"japanese.azw", "<html lang=\"ja\">",
         "\"DejaVu Serif\", serif, \"Noto Serif\", \"Noto Serif CJK JP\"",
         "直角と骨の字は、日本の字形で印刷されます。"},
        {"arabic.azw", "<html lang=\"ar\" dir=\"rtl\">",
         "\"Noto Sans Arabic\", \"DejaVu Serif\", serif", "كتبنا <wbr>تطبع <wbr>بكل"},
        {"scripts.azw", "<html lang=\"en\">",
         "\"DejaVu Serif\", serif, \"Noto Serif\", \"Noto Serif CJK SC\"",
         "<p lang=\"he\" dir=\"rtl\""},
    };
    for (const auto &book : cases) {
        SCOPED_TRACE(book.file);
        TempHome temp;
        const Conversion c = convert(temp, book.file);
        ASSERT_EQ(c.result.ExitCode, 0) << c.result.Errors;
        // The whole start tag is compared, so a direction on a book that needs none fails as well.
        EXPECT_TRUE(c.text.starts_with(std::string("<!DOCTYPE html>\n") + book.html + "\n"));
        // Only the start of the font list is fixed. It shows the order that depends on the
        // language: the Arabic font leads for Arabic, and the Japanese variant of the CJK font is
        // the first of its kind for Japanese.
        EXPECT_NE(c.text.find(std::string("body { font-family: ") + book.firstFonts),
                  std::string::npos);
        // The Arabic words have break points between them, and for the mixed book the start tag of
        // a Hebrew paragraph is looked for in place of a sentence.
        EXPECT_NE(c.text.find(book.sentence), std::string::npos);
        // Vertical Japanese is set horizontally.
        EXPECT_EQ(c.text.find("vertical-rl"), std::string::npos);
    }

    // Each Hindi and Thai word is marked with its text for the finishing step, in order.
    TempHome temp;
    const Conversion c = convert(temp, "scripts.azw");
    const finishnotes::Notes notes = finishnotes::read(ReadFile(c.folder / "scripts.notes"));
    // Must stop here with fewer than seven texts, because begin() + 7 would then lie past the end.
    ASSERT_GE(notes.texts.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(notes.texts.begin(), notes.texts.begin() + 7),
              (std::vector<std::string>{"हमारी", "किताबें", "हर", "लिपि", "में", "छपती", "हैं।"}));
    // The number in the address is the index into the texts, so text 0 must be the content of the
    // link tarnwick-text:0. This covers every text, not just the seven compared above.
    for (size_t i = 0; i < notes.texts.size(); ++i)
        EXPECT_NE(c.text.find("href=\"tarnwick-text:" + std::to_string(i) + "\">" + notes.texts[i] +
                              "</a>"),
                  std::string::npos)
            << notes.texts[i];
}

TEST(Mobi2Html, HostileBookLoadsNothingFromOutside)
{
    TempHome temp;
    const Conversion c = convert(temp, "hostile.azw");
    ASSERT_EQ(c.result.ExitCode, 0) << c.result.Errors;
    EXPECT_NE(c.text.find("Nothing outside this book may be loaded."), std::string::npos);
    EXPECT_EQ(entriesOf(temp.Path()), std::set<std::string>{"out"});

    for (const auto &entry : fs::directory_iterator(c.folder)) {
        // Also shows that the output has no subfolders, so this one loop reaches every file.
        ASSERT_TRUE(entry.is_regular_file()) << entry.path();
        const std::string name = entry.path().filename().string();
        const std::string text = ReadFile(entry.path());
        // Picture bytes are not searched as text. Every other file is, the notes included.
        if (name.ends_with(".jpg"))
            continue;
        // The only remote address left is the plain link, which nothing loads.
        std::string withoutLinks = std::regex_replace(
            text, std::regex(R"(<a href="http://127\.0\.0\.1:47613/link\.html">)"), "<a>");
        // Only the exact start tag of the plain link was taken out, so the address in a picture
        // source, a style or any other attribute still shows up here.
        EXPECT_EQ(withoutLinks.find("127.0.0.1"), std::string::npos) << name;
        EXPECT_EQ(text.find("etc/hostname"), std::string::npos) << name;
        EXPECT_EQ(text.find("file:"), std::string::npos) << name;
        EXPECT_EQ(text.find("../"), std::string::npos) << name;
        for (const char *tag : {"<script", "<iframe", "<object", "<embed"})
            EXPECT_EQ(text.find(tag), std::string::npos) << name << " keeps " << tag;
    }
    // The link itself must survive; otherwise the search above would also pass on a document that
    // had simply dropped it.
    EXPECT_NE(c.text.find("<a href=\"http://127.0.0.1:47613/link.html\">"), std::string::npos);
    EXPECT_NE(c.text.find("A list styled from a climbing path."), std::string::npos);
}

TEST(Mobi2Html, RefusesBadBooksWithOneClearLine)
{
    // The reason is looked for anywhere in the error line, while the code has to match exactly.
    // "missing.azw" names a file that is not there, and "src" is a path that is not a regular
    // file.
    const struct
    {
        const char *book;
        const char *reason;
        const char *code; // for the engine, on standard output
    } cases[] = {
        {"encrypted.azw", "the book is encrypted (DRM); it cannot be converted", "encrypted"},
        {"truncated.azw", "damaged", "damaged"},
        {"notabook.azw", "not an e-book", "not-a-book"},
        {"kfx.azw", "KFX books are not supported", "kfx"},
        {"kfx-drm.azw", "KFX books are not supported", "kfx"},
        {"missing.azw", "no such file", "unreadable"},
        {"src", "not a file", "unreadable"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.book);
        TempHome temp;
        const Conversion c = convert(temp, test.book);
        EXPECT_NE(c.result.ExitCode, 0);
        EXPECT_TRUE(
            c.result.Errors.starts_with("mobi2html: " + TestData(test.book).string() + ": "))
            << c.result.Errors;
        EXPECT_NE(c.result.Errors.find(test.reason), std::string::npos) << c.result.Errors;
        // The message has to be a single line, ended by its line break.
        EXPECT_EQ(std::count(c.result.Errors.begin(), c.result.Errors.end(), '\n'), 1);
        // Standard output holds the reason line and nothing else, so the engine can read it
        // without searching.
        EXPECT_EQ(c.result.Output, "tarnwick-reason: " + std::string(test.code) + "\n");
        EXPECT_FALSE(fs::exists(c.html));
        // The output folder itself must not be left either.
        EXPECT_TRUE(fs::is_empty(temp.Path())) << "a refused book leaves nothing behind";
    }
}

// A reason the engine does not know reaches the user only as "could not be converted".
TEST(Mobi2Html, EveryReasonABookIsRefusedForIsOneTheEngineKnows)
{
    // Walks the kinds by number up to Damaged, so Damaged has to stay the last one: a kind placed
    // after it would not be checked.
    for (int kind = 0; kind <= m2h::ReadError::Damaged; ++kind) {
        const m2h::ReadError error{m2h::ReadError::Kind(kind), ""};
        // Builds the line as the tool prints it, prefix and code, but without the line break.
        const FailReason reason =
            FailReasonFromToolLine(std::string(toolreason::kPrefix) + std::string(error.code()));
        EXPECT_NE(reason, FailReason::ConversionFailed) << error.code();
        EXPECT_NE(reason, FailReason::None) << error.code();
    }
}

TEST(Mobi2Html, TextThatStartsLikeAKfxContainerIsNoKfxBook)
{
    TempHome temp;
    const fs::path book = temp.Path() / "contents.azw";
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before the program opens it.
    std::ofstream(book, std::ios::binary) << "CONTENTS\n\nChapter one, in which nothing happens.\n";
    const auto r = RunProcess({MOBI2HTML_PATH, book.string(), (temp.Path() / "out").string()});
    EXPECT_NE(r.ExitCode, 0);
    // The reason must be the general one, not the "kfx" that a real container gets.
    EXPECT_EQ(r.Output, "tarnwick-reason: not-a-book\n");
}

TEST(Mobi2Html, MakesOnlyTheOutputFolderItself)
{
    TempHome temp;
    // The parent folder does not exist. The program may create "out" but not "missing", so it has
    // to give up.
    const fs::path nested = temp.Path() / "missing" / "out";
    const auto r = RunProcess({MOBI2HTML_PATH, TestData("sample.azw").string(), nested.string()});
    EXPECT_NE(r.ExitCode, 0);
    EXPECT_NE(r.Errors.find("cannot create the output folder"), std::string::npos) << r.Errors;
    EXPECT_EQ(r.Output, "tarnwick-reason: cannot-write\n");
    // Neither of the two folders may have been created on the way to the failure.
    EXPECT_TRUE(fs::is_empty(temp.Path()));

    // An existing folder is used as it is.
    const auto again =
        RunProcess({MOBI2HTML_PATH, TestData("sample.azw").string(), temp.Path().string()});
    // The same book converts once the folder is there, which shows that the failure above came
    // from the path alone.
    EXPECT_EQ(again.ExitCode, 0) << again.Errors;
    EXPECT_TRUE(fs::is_regular_file(temp.Path() / "sample.html"));
}

TEST(Mobi2Html, WrongArgumentsPrintUsage)
{
    // None, one and three arguments around the two that are wanted. The names in the last case
    // need not exist, as the count is what is refused.
    const std::vector<std::vector<std::string>> cases = {
        {MOBI2HTML_PATH},
        {MOBI2HTML_PATH, TestData("sample.azw").string()},
        {MOBI2HTML_PATH, "a", "b", "c"},
    };
    for (const auto &args : cases) {
        // The size includes the program's own path, so the traces read 1, 2 and 4.
        SCOPED_TRACE(args.size());
        const auto r = RunProcess(args);
        EXPECT_NE(r.ExitCode, 0);
        EXPECT_TRUE(r.Errors.starts_with("usage: mobi2html <book> <output folder>")) << r.Errors;
    }
}

TEST(Mobi2Html, DamagedBooksFailCleanlyOrConvert)
{
    // Cut short at many points or with bytes overwritten inside the headers and text.
    const struct
    {
        const char *book;
        double cutAt; // fraction of the file kept
        // Zero means that nothing is overwritten.
        size_t overwriteAt;
    } cases[] = {
        {"oldformat.azw", 0.02, 0}, {"oldformat.azw", 0.2, 0}, {"oldformat.azw", 0.6, 0},
        {"oldformat.azw", 0.95, 0}, {"oldformat.azw", 1, 80},  {"oldformat.azw", 1, 300},
        {"oldformat.azw", 1, 1200}, {"hybrid.azw", 0.3, 0},    {"hybrid.azw", 0.7, 0},
        {"hybrid.azw", 0.99, 0},    {"hybrid.azw", 1, 350},    {"hybrid.azw", 1, 3000},
        {"hybrid.azw", 1, 12000},   {"sample.azw", 1, 500},    {"sample.azw", 1, 9000},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(std::string(test.book) + " cut at " + std::to_string(test.cutAt) +
                     " overwritten at " + std::to_string(test.overwriteAt));
        std::string data = ReadFile(TestData(test.book));
        // Rounds down to whole bytes: 0.2 keeps the first fifth of the file and 1 keeps it whole.
        data.resize(static_cast<size_t>(static_cast<double>(data.size()) * test.cutAt));
        // Writes 64 bytes of 0xFF over the same number of old ones, so the length stays as it was;
        // 80 changes bytes 80 to 143. A range that would run past the end is left out, which keeps
        // the file from growing.
        if (test.overwriteAt > 0 && test.overwriteAt + 64 <= data.size())
            data.replace(test.overwriteAt, 64, 64, '\xFF');
        TempHome temp;
        const fs::path book = temp.Path() / "damaged.azw";
        std::ofstream(book, std::ios::binary) << data;
        const fs::path folder = temp.Path() / "out";
        const auto r = RunProcess({MOBI2HTML_PATH, book.string(), folder.string()});
        // Either outcome is fine for a damaged book, but it must be an orderly one: a crash would
        // give some other exit code.
        ASSERT_TRUE(r.ExitCode == 0 || r.ExitCode == 1)
            << "exit " << r.ExitCode << ": " << r.Errors;
        // The HTML exists exactly when the run succeeded, so a failed run leaves no half-written
        // result under the final name.
        EXPECT_EQ(r.ExitCode == 0, fs::exists(folder / "damaged.html")) << r.Errors;
        if (r.ExitCode != 0) {
            EXPECT_TRUE(r.Errors.starts_with("mobi2html: ")) << r.Errors;
        }
    }
}
