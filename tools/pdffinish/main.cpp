// pdffinish: turns the PDF that the renderer made of a book's HTML into the book's PDF, with
// working links, an outline, the book's metadata, a cover page, page numbers and text that
// reads back in every script.
//   pdffinish [--notes FILE] [--margin-bottom MM] INPUT.pdf OUTPUT.pdf
// The output appears only once complete.

#include "finishnotes.h"
#include "pdffinisher.h"
#include "pdfwrite.h"
#include "toolreason.h"

#include <charconv>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char *kUsage =
    "usage: pdffinish [--notes FILE] [--margin-bottom MM] INPUT.pdf OUTPUT.pdf\n";

// Reports a failure twice, as a sentence on stderr and as a reason through toolreason, and returns
// 1 so that main can return the call itself. Wrong usage exits with 2 instead.
int failWith(const std::string &message, std::string_view reason)
{
    std::cerr << "pdffinish: " << message << '\n';
    toolreason::Say(reason);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    FinishOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--notes" || arg == "--margin-bottom") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--notes") {
                if (!readFinishNotes(value, options))
                    return failWith("cannot read the notes " + value, "no-notes");
                continue;
            }
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(),
                                                      options.footerMillimetres);
            if (error != std::errc() || end != value.data() + value.size() ||
                options.footerMillimetres < 0) {
                std::cerr << kUsage;
                return 2;
            }
        } else if (arg.starts_with("--")) {
            std::cerr << kUsage;
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        std::cerr << kUsage;
        return 2;
    }

    const fs::path output = files[1];
    const fs::path partial = output.string() + ".part";
    try {
        // Left for the end of the program to take back: freeing a book's objects one by one
        // took some 8 % of the time of finishing it.
        static auto *const pdf = new QPDF;
        static auto *const buffer = new std::string; // outlives the PDF read from it
        pdf->setSuppressWarnings(true);
        readPdfWhole(*pdf, files[0], *buffer);
        finishPdf(*pdf, partial.string(), options);
    } catch (const PdfWriteError &error) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return failWith(std::string(error.what()) + ": " + std::strerror(error.error),
                        toolreason::ForWriteError(error.error));
    } catch (const std::bad_alloc &) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return failWith(files[0] + ": out of memory", toolreason::kTooLarge);
    } catch (const std::exception &error) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return failWith(files[0] + ": " + error.what(), toolreason::kDamagedPdf);
    }
    std::error_code error;
    fs::rename(partial, output, error);
    if (error) {
        fs::remove(partial, error);
        return failWith("cannot write " + output.string(), toolreason::kCannotWrite);
    }
    return 0;
}
