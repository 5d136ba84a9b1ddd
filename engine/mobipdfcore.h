#pragma once

#include "coptions.h"
#include "pagesize.h"
#include "quilloraeng.h"

#include <functional>
#include <string>
#include <string_view>

// The conversion of books of the MOBI family: copy the book into the workspace, mobi2html to
// HTML with pictures, GIFs to JPEG copies, the renderer (wkhtmltopdf, or html2pdf on Chromium)
// to a PDF of the configured page size, pdffinish to the book's PDF (links, outline, metadata,
// cover, page numbers), copy that PDF to the target.
class MobiPdfCore : public QuilloraEng
{
public:
    ~MobiPdfCore() override;

    bool ConvertFile(const std::wstring &sourcePath, const std::wstring &targetPath) override;
    // Listens for the line in which a tool of ours names why it failed.
    void OnToolOutput(const char *text) override;

    static std::wstring BuildCommandLine(const std::wstring &toolPath, const std::wstring &options,
                                         const std::wstring &inputPath,
                                         const std::wstring &outputPath);
    // The renderer's options for a page of the given size, with its margins, reading nothing
    // but the HTML folder.
    static std::wstring PageOptions(const PageSize &page, const std::wstring &htmlFolder);
    // A printed book's margin for the page, in whole millimetres: about 15, less on small
    // pages. The bottom margin is larger by the room the page number needs.
    static int32_t PageMargin(const PageSize &page);
    static int32_t BottomMargin(const PageSize &page);
    // The left and right margins: the page margin, or wider where the page would otherwise
    // hold lines of more than about 66 characters of reading-size text.
    static int32_t SideMargin(const PageSize &page);
    // Whether a file or folder of that name exists.
    static bool PathExists(const std::wstring &path);
    // Deletes the folder with everything in it, silently: 1 when the path is
    // not an existing folder (nothing done), 0 otherwise.
    static int RemoveFolderTree(const std::wstring &folder);

    // The renderer a choice runs: its program in core/, or, where that is not there, why the
    // book fails and what the user may do about it.
    struct Renderer
    {
        std::wstring Tool; // empty when missing
        FailReason Missing = FailReason::None;
        std::wstring Detail;
        // The Chromium renderer finishes the PDF itself (--notes): it holds the whole PDF at
        // the end anyway, and the finishing step would read all of it again.
        bool Finishes = false;
    };
    Renderer FindRenderer(RendererChoice choice) const;

    // How the owner's user chooses the renderer of that name ("wkhtmltopdf", "chromium"), said
    // when the chosen one is missing and that one is there: "choose --renderer chromium" on
    // the command line. Set by the owner while no run is active; without it nothing is said.
    std::function<std::wstring(std::wstring_view renderer)> RendererHint;

private:
    // Runs a tool; false when it could not run or a stop was requested. Its reason line, if
    // it writes one, is kept in m_toolReason.
    bool RunRecipeTool(const std::wstring &command);
    void TakeOutputLine();

    std::string m_outputLine;                   // the tool's output since its last line end
    FailReason m_toolReason = FailReason::None; // what the last tool said about its failure
};
