#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Why a job failed, as the conversion recipe records it on the job for the owner to show. The
// numbers stay as they are; new reasons are added at the end.
enum class FailReason : int32_t {
    None = 0,
    Encrypted = 1,
    NotABook = 2,
    Damaged = 3,
    PrintReplica = 4,
    ToolMissing = 5,
    SourceUnreadable = 6,
    WorkspaceNotWritable = 7,
    TargetNotWritable = 8,
    ConversionFailed = 9, // a tool failed without saying why
    Kfx = 10,             // the newer Kindle format, which libmobi does not read
    TargetDiskFull = 11,  // the target's disk is full, or the file larger than it allows
    WorkspaceFull = 12,   // the workspace's disk is full, or a file larger than it allows
    SourceNotAFile = 13,  // the book is a FIFO, a device, a socket or a folder
    TargetNotAFile = 14,  // so is what lies at the target's name
    TooLarge = 15,        // a tool needed more memory than a book may take

    // The Chromium renderer's sandbox cannot start (as root, or without user namespaces).
    RendererSandbox = 16,
    // The renderer chosen is not installed; with the automatic choice, neither is.
    WkhtmltopdfMissing = 17,
    ChromiumMissing = 18,
    NoRenderer = 19,
};

// One plain line for a person, such as "encrypted (DRM) books are not supported"; empty for
// None.
const char *FailReasonText(FailReason reason);

// The reason's line with what it is about in brackets, as owners show it:
// "a tool is missing (/usr/lib/tarnwick/core/pdffinish)".
std::wstring FailReasonLine(FailReason reason, const std::wstring &detail);

// The reason a tool's line names (toolreason.h), TooLarge for the line a C++ program ends
// with when an allocation failed, or None for any other line.
FailReason FailReasonFromToolLine(std::string_view line);
