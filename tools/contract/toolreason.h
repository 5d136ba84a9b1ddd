#pragma once

#include <string_view>

// How our tools tell the engine why they failed: one line "tarnwick-reason: <code>" on their
// standard output, beside the message for a person on standard error. The engine turns each
// code into the reason it shows; a code it does not know counts as a failure without a reason.
namespace toolreason {

inline constexpr std::string_view kPrefix = "tarnwick-reason: ";

inline constexpr std::string_view kUnreadable = "unreadable"; // the book cannot be read
inline constexpr std::string_view kNotABook = "not-a-book";   // not of the MOBI family
inline constexpr std::string_view kEncrypted = "encrypted";   // DRM
inline constexpr std::string_view kPrintReplica = "print-replica";
inline constexpr std::string_view kKfx = "kfx";                  // the newer Kindle format
inline constexpr std::string_view kDamaged = "damaged";          // a book that breaks its format
inline constexpr std::string_view kDamagedPdf = "damaged-pdf";   // the renderer's PDF
inline constexpr std::string_view kCannotWrite = "cannot-write"; // the tool's output
inline constexpr std::string_view kNoRoom = "no-room";           // a full disk, a file too large
inline constexpr std::string_view kTooLarge = "too-large";       // out of memory
// Chromium's sandbox cannot start (as root, or without user namespaces), and we never turn
// it off.
inline constexpr std::string_view kRendererSandbox = "renderer-sandbox";

// Prints the reason line on standard output.
void Say(std::string_view code);

// The code for a write that failed with the errno `error`: kNoRoom for a full disk, a file
// larger than the system allows or a used-up quota, else kCannotWrite.
std::string_view ForWriteError(int error);

} // namespace toolreason
