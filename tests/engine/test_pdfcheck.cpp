/*
 * Builds small PDFs in memory and checks that the test for a whole file accepts them complete and
 * refuses them truncated, with wrong offsets or without a root. The builder records real byte
 * offsets as it goes, so a single change to its result is enough to break it.
 */
#include "pdfcheck.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A small PDF with two objects, its cross-reference table and trailer at the right offsets.
std::string WholePdf(const std::string &trailer = "<< /Size 3 /Root 1 0 R >>")
{
    std::string pdf = "%PDF-1.4\n";
    // Each offset is the size of the text just before the object is appended, which is where that
    // object starts.
    const size_t first = pdf.size();
    pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const size_t second = pdf.size();
    pdf += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    const size_t table = pdf.size();
    char entries[64];
    // Each entry is 20 bytes, as the table format requires; two of them and the final null fit in
    // the 64.
    std::snprintf(entries, sizeof entries, "%010zu 00000 n \n%010zu 00000 n \n", first, second);
    pdf += "xref\n0 3\n0000000000 65535 f \n" + std::string(entries) + "trailer\n" + trailer +
           "\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return pdf;
}

TEST(PdfCheck, AWholePdfPassesAndOneCutShortAnywhereFails)
{
    const std::string pdf = WholePdf();
    EXPECT_TRUE(PdfIsWhole(pdf));
    // Whatever a full disk leaves: every length short of the end marker.
    const size_t end = pdf.rfind("%%EOF") + 5;
    // Stops short of the complete end marker, because a file that lacks just the final newline is
    // not one of the truncated cases.
    for (size_t length = 0; length < end; ++length)
        EXPECT_FALSE(PdfIsWhole(std::string_view(pdf).substr(0, length))) << length;
}

TEST(PdfCheck, ATableThatLeadsAstrayOrATrailerWithoutARootFails)
{
    std::string shifted = WholePdf();
    // Moves the second object and the table by three bytes, while the recorded offsets stay as
    // they were.
    shifted.insert(shifted.find("2 0 obj"), "\n\n\n");
    const std::string cases[] = {
        shifted, // the objects no longer start where the table says
        WholePdf("<< /Size 3 >>"),
        "%PDF-1.4\nstartxref\n999999\n%%EOF\n",
        "not a PDF at all\nstartxref\n0\n%%EOF\n",
    };
    for (const std::string &pdf : cases)
        EXPECT_FALSE(PdfIsWhole(pdf)) << pdf;
}

TEST(PdfCheck, ACrossReferenceStreamIsTakenForWhole)
{
    std::string pdf = "%PDF-1.5\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    // Here startxref leads to an object of type XRef that carries the root itself, in place of a
    // table and trailer.
    const size_t stream = pdf.size();
    pdf += "2 0 obj\n<< /Type /XRef /Size 3 /Root 1 0 R /Length 0 >>\nstream\n\nendstream\n"
           "endobj\nstartxref\n" +
           std::to_string(stream) + "\n%%EOF\n";
    EXPECT_TRUE(PdfIsWhole(pdf));
    EXPECT_FALSE(PdfIsWhole(pdf.substr(0, pdf.find("endstream"))));
}

} // namespace
