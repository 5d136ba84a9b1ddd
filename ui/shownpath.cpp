/*
 * Converts paths between the window's QString and the engine's wide string. On Windows both
 * directions convert the text directly. Elsewhere, a path coming back from the window first
 * becomes bytes in PathBytesOf, which lists folders only when the text holds U+FFFD, so that
 * result depends on what is on disk at the time.
 */
#include "shownpath.h"

#include <QFile>
#include <QStringList>

#ifndef _WIN32
#include "textconv.h"

#include <algorithm>
#include <dirent.h>
#include <vector>
#endif

#ifdef _WIN32

QString ShownPath(const std::wstring &path)
{
    return QString::fromStdWString(path);
}

std::wstring EnginePath(const QString &shown)
{
    return shown.toStdWString();
}

std::filesystem::path FileSystemPath(const QString &shown)
{
    return std::filesystem::path(shown.toStdWString());
}

#else

namespace {

// The names in a folder, as bytes, in byte order.
std::vector<std::string> NamesIn(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder.c_str());
    // A folder that can't be opened gives an empty list, so PathBytesOf keeps the name encoded
    // from the shown text.
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    // readdir promises no order; sorting keeps the choice stable when several names show alike.
    std::sort(names.begin(), names.end());
    return names;
}

std::string PathBytesOf(const QString &shown)
{
    if (!shown.contains(QChar::ReplacementCharacter))
        return QFile::encodeName(shown).toStdString();
    std::string bytes;
    // Goes left to right, since a folder's real bytes must be known before it can be listed.
    // "/a/b" splits into "", "a" and "b"; the empty first part leaves bytes empty, which marks the
    // root.
    const QStringList parts = shown.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        std::string name = QFile::encodeName(part).toStdString();
        if (part.contains(QChar::ReplacementCharacter)) {
            // The folder so far: the working folder, or the root for a path from there.
            const std::string folder = i == 0 ? "." : bytes.empty() ? "/" : bytes;
            for (const std::string &candidate : NamesIn(folder)) {
                if (QFile::decodeName(QByteArray::fromStdString(candidate)) == part) {
                    name = candidate;
                    break;
                }
            }
        }
        if (i > 0)
            bytes += '/';
        bytes += name;
    }
    return bytes;
}

} // namespace

QString ShownPath(const std::wstring &path)
{
    return QFile::decodeName(QByteArray::fromStdString(PathBytes(path)));
}

std::wstring EnginePath(const QString &shown)
{
    return WidePath(PathBytesOf(shown));
}

std::filesystem::path FileSystemPath(const QString &shown)
{
    return std::filesystem::path(PathBytesOf(shown));
}

#endif
