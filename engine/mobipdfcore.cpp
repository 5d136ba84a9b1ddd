#include "mobipdfcore.h"

#include "coptions.h"
#include "htmlfixup.h"
#include "pathrules.h"
#include "pdfcheck.h"
#include "platform.h"
#include "runclaim.h"
#include "textconv.h"

#include <algorithm>

namespace {

// Longer lines are no reason lines; they are not kept whole.
constexpr size_t kLongestReasonLine = 200;
// Room below the text for the page number that pdffinish prints.
constexpr int32_t kFooterRoom = 4;
// The widest text block, in millimetres: about 66 characters of 11 pt DejaVu Serif, within the
// 60 to 75 that typographers ask for. Text prints at that size on every page size, so the
// measure is the same on all of them; smaller pages have narrower text anyway.
constexpr int32_t kWidestMeasure = 150;
// Less free room than this in the workspace after a failed step means that the step failed for
// want of room: a writer that fails on a full disk leaves less than one of its buffers free.
constexpr uint64_t kWorkspaceReserve = 1u << 20;

std::wstring ToolName(std::wstring_view name)
{
    return std::wstring(name) + std::wstring(platform::kExeSuffix);
}

} // namespace

MobiPdfCore::~MobiPdfCore()
{
    StopAndWait();
}

void MobiPdfCore::OnToolOutput(const char *text)
{
    for (const char *c = text; *c; ++c) {
        if (*c == '\n')
            TakeOutputLine();
        else if (m_outputLine.size() < kLongestReasonLine)
            m_outputLine += *c;
    }
}

void MobiPdfCore::TakeOutputLine()
{
    if (const FailReason reason = FailReasonFromToolLine(m_outputLine); reason != FailReason::None)
        m_toolReason = reason;
    m_outputLine.clear();
}

bool MobiPdfCore::RunRecipeTool(const std::wstring &command)
{
    m_toolReason = FailReason::None;
    m_outputLine.clear();
    const bool ran = RunTool(command);
    TakeOutputLine(); // a last line without its line end
    return ran;
}

std::wstring MobiPdfCore::BuildCommandLine(const std::wstring &toolPath,
                                           const std::wstring &options,
                                           const std::wstring &inputPath,
                                           const std::wstring &outputPath)
{
    return platform::QuoteArgument(toolPath) + L" " + options + L" " +
           platform::QuoteArgument(inputPath) + L" " + platform::QuoteArgument(outputPath);
}

int32_t MobiPdfCore::PageMargin(const PageSize &page)
{
    const int32_t shorter =
        std::min(page.Width.RoundedMillimetres(), page.Height.RoundedMillimetres());
    return std::clamp((shorter + 7) / 14, 5, 15);
}

int32_t MobiPdfCore::BottomMargin(const PageSize &page)
{
    return PageMargin(page) + kFooterRoom;
}

int32_t MobiPdfCore::SideMargin(const PageSize &page)
{
    return std::max(PageMargin(page), (page.Width.RoundedMillimetres() - kWidestMeasure + 1) / 2);
}

std::wstring MobiPdfCore::PageOptions(const PageSize &page, const std::wstring &htmlFolder)
{
    const std::wstring margin = std::to_wstring(PageMargin(page));
    const std::wstring side = std::to_wstring(SideMargin(page));
    const auto length = [](PaperLength value) {
        const std::string text = value.ToString();
        return std::wstring(text.begin(), text.end());
    };
    // No scripts, and nothing read from disk but the book's own folder. The renderer takes
    // its margins only when all four are given.
    return L"--page-width " + length(page.Width) + L" --page-height " + length(page.Height) +
           L" --margin-top " + margin + L" --margin-bottom " + std::to_wstring(BottomMargin(page)) +
           L" --margin-left " + side + L" --margin-right " + side +
           L" --disable-javascript --allow " + platform::QuoteArgument(htmlFolder);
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

MobiPdfCore::Renderer MobiPdfCore::FindRenderer(RendererChoice choice) const
{
    const std::wstring wkhtmltopdf = GetToolPath(ToolName(L"wkhtmltopdf"));
    const std::wstring chromium = GetToolPath(ToolName(L"html2pdf"));
    // core/wkhtmltopdf is a link to the system's, left dangling where it is not installed.
    const bool haveWkhtmltopdf = !wkhtmltopdf.empty() && platform::IsRunnable(wkhtmltopdf);
    const bool haveChromium = !chromium.empty() && platform::IsRunnable(chromium);
    // Missing; the other one is named where it is there (the names are ASCII).
    const auto missing = [this](FailReason reason, bool otherThere, RendererChoice other) {
        const std::string_view name = RendererChoiceName(other);
        return Renderer{{},
                        reason,
                        otherThere && RendererHint
                            ? RendererHint(std::wstring(name.begin(), name.end()))
                            : L""};
    };
    switch (choice) {
    case RendererChoice::Wkhtmltopdf:
        return haveWkhtmltopdf ? Renderer{wkhtmltopdf, FailReason::None, {}}
                               : missing(FailReason::WkhtmltopdfMissing, haveChromium,
                                         RendererChoice::Chromium);
    case RendererChoice::Chromium:
        return haveChromium ? Renderer{chromium, FailReason::None, {}, true}
                            : missing(FailReason::ChromiumMissing, haveWkhtmltopdf,
                                      RendererChoice::Wkhtmltopdf);
    case RendererChoice::Automatic:
        break;
    }
    if (haveWkhtmltopdf)
        return {wkhtmltopdf, FailReason::None, {}};
    if (haveChromium)
        return {chromium, FailReason::None, {}, true};
    return {{}, FailReason::NoRenderer, {}};
}

bool MobiPdfCore::ConvertFile(const std::wstring &sourcePath, const std::wstring &targetPath)
{
    const std::wstring mobi2html = GetToolPath(ToolName(L"mobi2html"));
    // The run's own name: its files are its own, whoever else converts.
    RunClaim claim(L"tmpmobi");
    const std::wstring &base = claim.Path();
    // A name that could not be formed stays empty, and so does all made from it.
    const auto derived = [&base](const std::wstring &path) { return base.empty() ? L"" : path; };
    const std::wstring bookCopy = derived(base + L".mobi");
    const std::wstring htmlFolder = base;
    const std::wstring htmlFile =
        derived(htmlFolder + platform::kSeparator + NameOfPath(base) + L".html");
    // What mobi2html tells pdffinish about the book; it goes with the HTML folder.
    const std::wstring notesFile =
        derived(htmlFolder + platform::kSeparator + NameOfPath(base) + L".notes");
    const std::wstring pdfFile = derived(base + L".pdf");
    const std::wstring bookPdf = derived(base + L".book.pdf");

    const auto converting = [this] { return RunState == JobState::Converting; };
    // A failure while converting has its reason; one during a stop is no failure.
    const auto fail = [&](FailReason reason, const std::wstring &detail = {}) {
        if (converting())
            SetJobReason(CurrentJob, reason, detail);
        return false;
    };
    // A step in the workspace that failed on a full disk failed for that, whatever else it said.
    const auto inWorkspace = [&](FailReason reason) {
        const auto free = platform::FreeBytes(FolderOfPath(base));
        return free && *free < kWorkspaceReserve ? FailReason::WorkspaceFull : reason;
    };
    // Why the tool that ran last failed: what it said (or, ending on an allocation that
    // failed, what its runtime said), else that the system ended it for its memory, else
    // perhaps a full workspace.
    const auto toolFailure = [&] {
        if (m_toolReason != FailReason::None)
            return m_toolReason;
        if (LastExitCode && platform::OutOfMemoryExit(*LastExitCode))
            return FailReason::TooLarge;
        return inWorkspace(FailReason::ConversionFailed);
    };
    // A tool that is not there, or cannot be started, is a missing tool.
    const auto runTool = [&](const std::wstring &tool, const std::wstring &options,
                             const std::wstring &input, const std::wstring &output) {
        if (tool.empty() || !platform::CanOpenForReading(tool))
            return fail(FailReason::ToolMissing, tool);
        if (!converting())
            return false;
        if (!RunRecipeTool(BuildCommandLine(tool, options, input, output))) {
            if (!LastScriptWritten)
                return fail(inWorkspace(FailReason::WorkspaceNotWritable));
            return fail(FailReason::ToolMissing, tool);
        }
        return converting();
    };
    // Whether the tool that ran last ended with a failure. wkhtmltopdf ends with 1 also when
    // the book pointed at something it may not load; its PDF, checked next, says whether it
    // finished.
    const auto toolFailed = [this](bool renderer = false) {
        return LastExitCode && *LastExitCode != 0 && !(renderer && *LastExitCode == 1);
    };

    const auto convert = [&]() -> bool {
        ProgressStep(true);
        const PageSize page =
            GlobalOptions ? PageSize{GlobalOptions->PageWidth, GlobalOptions->PageHeight}
                          : PageSize{COptions::kDefaultPageWidth, COptions::kDefaultPageHeight};
        const std::wstring pageOptions = PageOptions(page, htmlFolder);

        if (!platform::PathFits(htmlFile) || !platform::PathFits(bookPdf))
            return fail(FailReason::WorkspaceNotWritable);
        if (const auto kind = platform::KindOf(sourcePath); kind != platform::FileKind::Regular)
            return fail(kind == platform::FileKind::Missing ? FailReason::SourceUnreadable
                                                            : FailReason::SourceNotAFile);
        if (!platform::CopyFileReplacing(sourcePath, bookCopy)) {
            if (platform::KindOf(sourcePath) == platform::FileKind::Special)
                return fail(FailReason::SourceNotAFile);
            return fail(platform::CanOpenForReading(sourcePath)
                            ? inWorkspace(FailReason::WorkspaceNotWritable)
                            : FailReason::SourceUnreadable);
        }
        ProgressStep(false);

        // Nothing of an earlier conversion under this name may find its way in.
        RemoveFolderTree(htmlFolder);
        if (!PathExists(bookCopy))
            return fail(inWorkspace(FailReason::WorkspaceNotWritable));
        if (!runTool(mobi2html, L"", bookCopy, htmlFolder))
            return false;
        ProgressStep(false);

        if (toolFailed() || !PathExists(htmlFile))
            return fail(toolFailure());
        const std::wstring fixedHtml = FixupHtmlImages(htmlFile, [&] { return !converting(); });
        if (!converting())
            return false;
        if (!PathExists(fixedHtml))
            return fail(inWorkspace(FailReason::WorkspaceNotWritable));
        const Renderer renderer =
            FindRenderer(GlobalOptions ? GlobalOptions->Renderer : RendererChoice::Automatic);
        if (renderer.Tool.empty())
            return fail(renderer.Missing, renderer.Detail);
        const std::wstring notes = L"--notes " + platform::QuoteArgument(notesFile);
        if (renderer.Finishes) {
            if (!runTool(renderer.Tool, pageOptions + L" " + notes, fixedHtml, bookPdf))
                return false;
        } else {
            if (!runTool(renderer.Tool, pageOptions, fixedHtml, pdfFile))
                return false;
            if (toolFailed(true) || !PdfFileIsWhole(pdfFile))
                return fail(toolFailure());
            const std::wstring finishOptions =
                notes + L" --margin-bottom " + std::to_wstring(BottomMargin(page));
            if (!runTool(GetToolPath(ToolName(L"pdffinish")), finishOptions, pdfFile, bookPdf))
                return false;
        }
        // Only a whole PDF may replace what the target holds.
        if (toolFailed() || !PdfFileIsWhole(bookPdf))
            return fail(toolFailure());
        // Whole or not at all, through a file of the run's beside the target.
        const std::wstring part = claim.PartFileFor(targetPath);
        if (part.empty())
            return fail(FailReason::TargetNotWritable);
        bool diskFull = false;
        const std::string failure = platform::CopyFileWhole(bookPdf, part, targetPath, diskFull);
        if (!failure.empty())
            return fail(diskFull ? FailReason::TargetDiskFull : FailReason::TargetNotWritable,
                        FromUtf8(failure).value_or(L""));
        ProgressStep(false);
        return true;
    };

    const bool converted = convert();

    if (!base.empty()) {
        platform::RemoveFile(bookCopy);
        RemoveFolderTree(htmlFolder);
        platform::RemoveFile(pdfFile);
        platform::RemoveFile(bookPdf);
    }
    return converted;
}
