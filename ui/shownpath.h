#pragma once

#include <QString>
#include <filesystem>
#include <string>

// Paths between the window and the engine. On Linux a file name is bytes, which need not be
// UTF-8; Qt shows such bytes as U+FFFD and cannot give them back, while the engine keeps them
// (see WidePath). Elsewhere both sides hold the same text.

// How the window shows a path the engine gives.
QString ShownPath(const std::wstring &path);

// The engine's path for one the window shows: a name holding U+FFFD is looked up again in its
// folder, among the names that show the same way (the first of them, in byte order). A name
// that matches none stays as shown.
std::wstring EnginePath(const QString &shown);

// The same path, to look at with the standard library.
std::filesystem::path FileSystemPath(const QString &shown);
