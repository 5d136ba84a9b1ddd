#pragma once

#include "quilloraeng.h"

#include <string>

// The conversion of books of the MOBI family: copy the book into the
// workspace, mobi2html to HTML with pictures, GIFs to JPEG copies, wkhtmltopdf
// to a PDF of the configured page size, copy the PDF to the target.
class MobiPdfCore : public QuilloraEng
{
public:
    ~MobiPdfCore() override;

    bool ConvertFile(const std::wstring &sourcePath, const std::wstring &targetPath) override;
    void OnToolOutput(const char *text) override;

    static std::wstring BuildCommandLine(const std::wstring &toolPath, const std::wstring &options,
                                         const std::wstring &inputPath,
                                         const std::wstring &outputPath);
    // The renderer's options for a page of the given size in millimetres,
    // reading nothing but the HTML folder.
    static std::wstring PageOptions(int32_t width, int32_t height, const std::wstring &htmlFolder);
    // Whether a file or folder of that name exists.
    static bool PathExists(const std::wstring &path);
    // Deletes the folder with everything in it, silently: 1 when the path is
    // not an existing folder (nothing done), 0 otherwise.
    static int RemoveFolderTree(const std::wstring &folder);

private:
    // Why a book failed, where the recipe knows more than that it did.
    void NoteFailure(const std::string &reason);
};
