#pragma once

#include <string>
#include <string_view>

// Whether a PDF is whole: it starts as a PDF does, its last "startxref" near the end leads to
// a cross-reference table or stream, every object the table lists begins where it says, and a
// trailer names the document's root. A file cut short anywhere (a full disk, a killed writer)
// fails; nothing is decompressed or interpreted, so this costs one read of the file.
bool PdfIsWhole(std::string_view bytes);

// The same for a file; false when it cannot be read.
bool PdfFileIsWhole(const std::wstring &path);
