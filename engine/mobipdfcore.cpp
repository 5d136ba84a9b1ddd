#include "mobipdfcore.h"

#include "coptions.h"
#include "htmlfixup.h"
#include "pathrules.h"
#include "platform.h"

namespace {

std::wstring ToolName(std::wstring_view name) { return std::wstring(name) + std::wstring(platform::kExeSuffix); }

} // namespace

MobiPdfCore::~MobiPdfCore() { StopAndWait(); }

void MobiPdfCore::OnToolOutput(const char *) {}

std::wstring MobiPdfCore::BuildCommandLine(const std::wstring &toolPath,
                                           const std::wstring &options,
                                           const std::wstring &inputPath,
                                           const std::wstring &outputPath)
{
    return platform::QuoteArgument(toolPath) + L" " + options + L" " +
           platform::QuoteArgument(inputPath) + L" " + platform::QuoteArgument(outputPath);
}

std::wstring MobiPdfCore::PageOptions(int32_t width, int32_t height,
                                      const std::wstring &htmlFolder)
{
    // No scripts, and nothing read from disk but the book's own folder.
    return L"--page-width " + std::to_wstring(width) + L" --page-height " +
           std::to_wstring(height) + L" --disable-javascript --allow " +
           platform::QuoteArgument(htmlFolder);
}

bool MobiPdfCore::PathExists(const std::wstring &path)
{
    return !path.empty() && platform::FindFirstEntry(path);
}

int MobiPdfCore::RemoveFolderTree(const std::wstring &folder)
{
    if (folder.empty() || !platform::IsFolder(folder))
        return 1;
    platform::RemoveFolderTree(folder);
    return 0;
}

void MobiPdfCore::ProgressStep(bool first)
{
    // A stop decided while the worker was held leaves this step unannounced;
    // the recipe's own look at RunState ends the conversion.
    if (!WaitWhileHeld())
        return;
    const int32_t quarter = JobShare / 4;
    ProgressValue = (first ? ProgressBase.load() : ProgressValue.load()) + quarter;
    SetJobState(CurrentJob, JobState::Processing);
}

bool MobiPdfCore::ConvertFile(const std::wstring &sourcePath, const std::wstring &targetPath)
{
    const std::wstring mobi2html = GetToolPath(ToolName(L"mobi2html"));
    const std::wstring base = MakeTempPath(L"tmpmobi");
    // A name that could not be formed stays empty, and so does all made from it.
    const auto derived = [&base](const std::wstring &path) { return base.empty() ? L"" : path; };
    const std::wstring bookCopy = derived(base + L".mobi");
    const std::wstring htmlFolder =
        derived(FolderOfPath(bookCopy) + platform::kSeparator + L"html");
    const std::wstring htmlFile =
        derived(htmlFolder + platform::kSeparator + NameOfPath(base) + L".html");
    const std::wstring pdfFile = derived(base + L".pdf");

    const auto converting = [this] { return RunState == JobState::Converting; };
    const auto convert = [&]() -> bool {
        ProgressStep(true);
        const int32_t width = GlobalOptions ? GlobalOptions->PageWidth : COptions::kDefaultPageWidth;
        const int32_t height =
            GlobalOptions ? GlobalOptions->PageHeight : COptions::kDefaultPageHeight;
        const std::wstring pageOptions = PageOptions(width, height, htmlFolder);

        if (!platform::PathFits(htmlFile) || !platform::PathFits(pdfFile) ||
            !platform::CopyFileReplacing(sourcePath, bookCopy))
            return false;
        ProgressStep(false);

        // The folder has the same name for every book: nothing of an earlier,
        // interrupted conversion may find its way into this one.
        RemoveFolderTree(htmlFolder);
        if (!PathExists(bookCopy) || mobi2html.empty())
            return false;
        if (!converting() || !RunTool(BuildCommandLine(mobi2html, L"", bookCopy, htmlFolder)) ||
            !converting())
            return false;
        ProgressStep(false);

        const std::wstring wkhtmltopdf = GetToolPath(ToolName(L"wkhtmltopdf"));
        if (!PathExists(htmlFile) || wkhtmltopdf.empty())
            return false;
        const std::wstring fixedHtml = FixupHtmlImages(htmlFile);
        if (!PathExists(fixedHtml))
            return false;
        if (!converting() ||
            !RunTool(BuildCommandLine(wkhtmltopdf, pageOptions, fixedHtml, pdfFile)) ||
            !converting())
            return false;
        if (!PathExists(pdfFile) || !platform::CopyFileReplacing(pdfFile, targetPath))
            return false;
        ProgressStep(false);
        return true;
    };

    const bool converted = convert();

    if (!base.empty()) {
        platform::RemoveFile(bookCopy);
        RemoveFolderTree(htmlFolder);
        platform::RemoveFile(pdfFile);
    }
    return converted;
}
