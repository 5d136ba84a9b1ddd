/*
 * Checks how paths are split, given a new extension and joined into target, temporary and tool
 * paths. Test paths are written in Windows form and passed through Native, so one table serves
 * both platforms; cases that differ are chosen by the preprocessor. The functions that build a
 * path signal one that is too long by returning an empty string.
 */
#include "pathrules.h"
#include "platform.h"
#include "quilloraeng.h"
#include "testsupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class PdfEngine : public QuilloraEng
{
public:
    // Follows the same rule as any engine here: the worker must have ended before the overrides of
    // this class go away.
    ~PdfEngine() override { StopAndWait(); }
    const wchar_t *GetSourceExtensions() const override { return L"azw"; }
    const wchar_t *GetTargetExtension() const override { return L"pdf"; }
    bool ConvertFile(const std::wstring &, const std::wstring &) override { return false; }
    void OnToolOutput(const char *) override {}
};

struct SplitCase
{
    const wchar_t *path;
    const wchar_t *folder;
    const wchar_t *name;
};

// The separator belongs to neither part. A path that ends in one has an empty name, and its folder
// is the parent: "C:\dir\" gives "C:", not "C:\dir". For "\file" the folder is empty, so the root
// is not kept.
TEST(PathRules, FolderAndNameSplitAtThePlatformsSeparators)
{
    // Written with backslashes, tried in the platform's form.
    const SplitCase cases[] = {
        {L"C:\\dir\\", L"C:", L""},
        {L"C:\\dir\\file", L"C:\\dir", L"file"},
        {L"C:\\dir\\file.azw", L"C:\\dir", L"file.azw"},
        {L"file", L"", L"file"},
        {L"file.azw", L"", L"file.azw"},
        {L"\\file", L"", L"file"},
        {L"C:\\a.azw", L"C:", L"a.azw"},
        {L"", L"", L""},
        {L"\\", L"", L""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FolderOfPath(Native(c.path)), Native(c.folder))
            << "path: " << testing::PrintToString(std::wstring(c.path));
        EXPECT_EQ(NameOfPath(Native(c.path)), Native(c.name))
            << "path: " << testing::PrintToString(std::wstring(c.path));
    }
    // A slash separates everywhere; a backslash on Windows only, and on POSIX it is part of
    // the name.
    const SplitCase slashes[] = {
        {L"C:/dir/file", L"C:/dir", L"file"},
        {L"/home/ann/a.azw", L"/home/ann", L"a.azw"},
#ifdef _WIN32
        {L"C:/dir\\file", L"C:/dir", L"file"},
#else
        {L"/home/ann/back\\slash.azw", L"/home/ann", L"back\\slash.azw"},
        {L"/home/ann\\", L"/home", L"ann\\"},
#endif
    };
    for (const auto &c : slashes) {
        EXPECT_EQ(FolderOfPath(c.path), c.folder)
            << "path: " << testing::PrintToString(std::wstring(c.path));
        EXPECT_EQ(NameOfPath(c.path), c.name)
            << "path: " << testing::PrintToString(std::wstring(c.path));
    }
}

// Works in place on the last extension alone, so "book.pdf.azw" becomes "book.pdf.pdf". A name
// that already has the extension in other letter case is left as it is, and a dot in a folder's
// name does not count.
TEST(PathRules, ChangeExtension)
{
    const std::pair<const wchar_t *, const wchar_t *> cases[] = {
        {L"book.AZW", L"book.pdf"},
        {L"book.PDF", L"book.PDF"},
        {L"C:\\my.dir\\book", L"C:\\my.dir\\book.pdf"},
        {L"book.pdf.azw", L"book.pdf.pdf"},
        {L"book.", L"book.pdf"},
    };
    for (const auto &[in, out] : cases) {
        std::wstring path = Native(in);
        ChangeExtension(path, L"pdf");
        EXPECT_EQ(path, Native(out));
    }
    std::wstring bare = L"book.azw";
    // Null and the empty string both remove the extension together with its dot.
    ChangeExtension(bare, nullptr);
    EXPECT_EQ(bare, L"book");
    std::wstring empty = L"book.azw";
    ChangeExtension(empty, L"");
    EXPECT_EQ(empty, L"book");
}

TEST(PathRules, TargetPathTrimsTrailingSeparatorsButNotARoot)
{
    PdfEngine engine;
    // Trailing separators are dropped and one is put back before the name. A path that is nothing
    // but a separator is not trimmed, so its result starts with two.
    const std::pair<const wchar_t *, const wchar_t *> cases[] = {
        {L"D:\\out\\\\", L"D:\\out\\Book.pdf"},
        {L"D:\\", L"D:\\Book.pdf"},
        {L"\\", L"\\\\Book.pdf"},
        {L"D:\\out", L"D:\\out\\Book.pdf"},
    };
    for (const auto &[folder, target] : cases)
        EXPECT_EQ(MakeTargetPath(engine, Native(folder), Native(L"C:\\in\\Book.azw")),
                  Native(target));

    // Beside the source: the folder is the source's own.
    const std::wstring source = Native(L"C:\\in\\Book.azw");
    EXPECT_EQ(MakeTargetPath(engine, FolderOfPath(source), source), Native(L"C:\\in\\Book.pdf"));
}

TEST(PathRules, PathsBeyondThePlatformLimitAreNotFormed)
{
    PdfEngine engine;
#ifdef _WIN32
    const size_t limit = 259;
#else
    const size_t limit = 4095;
#endif
    const std::wstring source = Native(L"C:\\in\\Book.azw");
    // "\Book.pdf" is 9 characters: the longest folder that still fits, and one more.
    const std::wstring fits(limit - 9, L'd');
    // On POSIX this is 4086 + 9 = 4095 characters, exactly the limit, and still formed. One more
    // gives the empty string instead of a shortened path.
    EXPECT_EQ(MakeTargetPath(engine, fits, source).size(), limit);
    EXPECT_EQ(MakeTargetPath(engine, fits + L'd', source), L"");

    TempHome home;
    // The argument alone fills the limit, so the folder put before it must exceed it.
    EXPECT_EQ(MakeTempPath(std::wstring(limit, L'p')), L"");
    EXPECT_EQ(GetToolPath(std::wstring(limit, L't')), L"");
}

TEST(PathRules, TempPathLiesInTheWorkspaceAndMakesIt)
{
    TempHome home;
    const std::wstring path = MakeTempPath(L"tmpmobi");
    EXPECT_EQ(FolderOfPath(path), WorkspaceFolder());
    EXPECT_EQ(NameOfPath(WorkspaceFolder()), L"Quillora");
    const std::wstring name = NameOfPath(path);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    ASSERT_EQ(name.rfind(L"tmpmobi", 0), 0u);
    // The tick count follows the prefix, a minus sign included once it wraps.
    const std::wstring tick = name.substr(7);
    ASSERT_FALSE(tick.empty());
    EXPECT_NO_THROW((void)std::stol(tick));
    // std::stol stops at the first character that is no digit, so "12ab" would pass the line
    // above. Turning the number back into text catches such a tail.
    EXPECT_EQ(std::to_wstring(std::stol(tick)), tick);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(WorkspaceFolder())));
#ifndef _WIN32
    EXPECT_EQ(Wide(home.Workspace()), Wide(home.DataFolder() / "Quillora"));
#endif
}

TEST(PathRules, ToolPathIsTheCoreFolderBesideTheProgram)
{
    const std::wstring program = platform::ModuleFileName();
    const std::wstring core =
        FolderOfPath(program) + platform::kSeparator + L"core" + platform::kSeparator;
    // Without a name the result is the folder with its final separator, ready for a tool's name to
    // be appended.
    EXPECT_EQ(GetToolPath(), core);
    EXPECT_EQ(GetToolPath(L"mobi2html"), core + L"mobi2html");
}

} // namespace
