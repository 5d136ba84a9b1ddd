/*
 * Translates between the line a tool prints, the FailReason a job keeps and the text a person
 * reads. A tool's line is tried first as the message of a failed allocation, then as the prefix
 * followed by a code from the table. FailReasonLine builds on FailReasonText, widening its text
 * and adding the detail.
 */
#include "failreason.h"

#include "toolreason.h"

namespace {

struct ToolCode
{
    // What must follow the prefix, compared whole and with regard to letter case.
    std::string_view code;
    FailReason reason;
};

// What each of the tools' codes means here; the tools write in the workspace, so what they
// cannot write is the workspace.
constexpr ToolCode kToolCodes[] = {
    {toolreason::kEncrypted, FailReason::Encrypted},
    {toolreason::kNotABook, FailReason::NotABook},
    {toolreason::kDamaged, FailReason::Damaged},
    {toolreason::kPrintReplica, FailReason::PrintReplica},
    {toolreason::kUnreadable, FailReason::SourceUnreadable},
    {toolreason::kCannotWrite, FailReason::WorkspaceNotWritable},
    {toolreason::kDamagedPdf, FailReason::ConversionFailed},
    {toolreason::kKfx, FailReason::Kfx},
    {toolreason::kNoRoom, FailReason::WorkspaceFull},
    {toolreason::kTooLarge, FailReason::TooLarge},
    {toolreason::kRendererSandbox, FailReason::RendererSandbox},
};

} // namespace

const char *FailReasonText(FailReason reason)
{
    // There is no default label, so a compiler that checks enumerations can point out a new reason
    // without a text. ConversionFailed and numbers outside the enumeration share the last return.
    switch (reason) {
    case FailReason::None:
        return "";
    case FailReason::Encrypted:
        return "encrypted (DRM) books are not supported";
    case FailReason::NotABook:
        return "not an AZW/MOBI book";
    case FailReason::Damaged:
        return "the book is damaged";
    case FailReason::PrintReplica:
        return "print replica books are not supported";
    case FailReason::ToolMissing:
        return "a tool is missing";
    case FailReason::SourceUnreadable:
        return "the book cannot be read";
    case FailReason::WorkspaceNotWritable:
        return "the workspace cannot be written";
    case FailReason::TargetNotWritable:
        return "the target cannot be written";
    case FailReason::Kfx:
        return "KFX books are not supported";
    case FailReason::TargetDiskFull:
        return "there is no room for the target on its disk";
    case FailReason::WorkspaceFull:
        return "there is no room in the workspace";
    case FailReason::SourceNotAFile:
        return "the book is not a regular file";
    case FailReason::TargetNotAFile:
        return "the target is not a regular file";
    case FailReason::TooLarge:
        return "the book is too large to convert";
    case FailReason::RendererSandbox:
        return "the Chromium renderer cannot start its sandbox here (as root, or without user "
               "namespaces)";
    case FailReason::WkhtmltopdfMissing:
        return "the renderer wkhtmltopdf is not installed";
    case FailReason::ChromiumMissing:
        return "the Chromium renderer is not installed";
    case FailReason::NoRenderer:
        return "no renderer is installed: neither wkhtmltopdf nor the Chromium renderer";
    case FailReason::ConversionFailed:
        break;
    }
    return "the book could not be converted";
}

std::wstring FailReasonLine(FailReason reason, const std::wstring &detail)
{
    const std::string_view text = FailReasonText(reason);
    // Widening char by char would garble a multi-byte character, so a new text must keep to ASCII.
    std::wstring line(text.begin(), text.end()); // the texts are ASCII
    if (!detail.empty())
        line += L" (" + detail + L")";
    return line;
}

FailReason FailReasonFromToolLine(std::string_view line)
{
    // What a C++ program prints as it ends on an allocation that failed, the memory limit's
    // usual end for the renderer.
    if (line.starts_with("terminate called after throwing an instance of 'std::bad_alloc'"))
        return FailReason::TooLarge;
    // None means that the line reports no failure, unlike ConversionFailed below, so ordinary
    // output can be passed through here too.
    if (!line.starts_with(toolreason::kPrefix))
        return FailReason::None;
    std::string_view code = line.substr(toolreason::kPrefix.size());
    // Codes are compared whole, so trailing spaces and the carriage return of a CRLF ending have
    // to go first. The test for empty comes before back(), which must not be called once a bare
    // prefix or nothing but blanks has been used up.
    while (!code.empty() && (code.back() == ' ' || code.back() == '\r'))
        code.remove_suffix(1);
    for (const ToolCode &known : kToolCodes) {
        if (known.code == code)
            return known.reason;
    }
    // The prefix was there, so the tool did report a failure: a code the table lacks still counts
    // as one, under the general reason.
    return FailReason::ConversionFailed;
}
