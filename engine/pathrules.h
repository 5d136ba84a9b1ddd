#pragma once

#include <string>
#include <string_view>

class QuilloraEng;

// The path rules that the whole engine shares. A path that cannot be formed
// within the platform's limit comes back empty.

// A workspace path that starts with the prefix and carries the tick count;
// makes sure that the workspace folder exists.
std::wstring MakeTempPath(std::wstring_view prefix);
// The workspace folder itself.
std::wstring WorkspaceFolder();
// The core folder beside the program, with the file name appended; without a
// name the result ends with a separator.
std::wstring GetToolPath(std::wstring_view fileName = {});
// folder + separator + name of the source, with the engine's target extension.
std::wstring MakeTargetPath(const QuilloraEng &engine, std::wstring_view folder,
                            std::wstring_view sourcePath);
// Replaces (or adds) the extension; nullptr only removes it. An extension that
// is already there, in any letter case, stays as it is.
void ChangeExtension(std::wstring &path, const wchar_t *extension);
// Whether the path starts at a root: "/" on POSIX; a drive's root or a share on Windows.
bool IsAbsolutePath(std::wstring_view path);
// Both split at the platform's separators: a slash, and on Windows a backslash too.
std::wstring FolderOfPath(std::wstring_view path);
std::wstring NameOfPath(std::wstring_view path);
