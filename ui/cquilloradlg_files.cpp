// The file list and the output options of the main window.
#include "cmylistctrl.h"
#include "cquilloradlg.h"
#include "pathrules.h"
#include "platform.h"
#include "shownpath.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>

namespace {

// A row's identity is its folder and its name. AddSourceFile and OnRemoveSelected must build the
// key the same way, or a removed book would still count as listed.
QString ListedKey(const QString &file, const QString &path)
{
    // No path can hold a null character, so two different folder and name pairs never run together
    // into one key.
    return path + QChar(0) + file;
}

// A root folder already ends with its separator: "/" and "a" give "/a", while "/b" and "a" give
// "/b/a".
QString JoinPath(const QString &folder, const QString &name)
{
    const QChar separator(platform::kSeparator);
    return folder.endsWith(separator) ? folder + name : folder + separator + name;
}

// The local files and folders of a drag, as full paths.
QStringList DraggedPaths(const QMimeData *data)
{
    QStringList paths;
    // A drag without data or without addresses gives an empty list, and so does one of web links
    // only; both drag handlers then refuse it.
    if (data && data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        }
    }
    return paths;
}

} // namespace

// Puts the path back together from the row's two visible columns, so their texts are data, not
// just display: QueueRows hands the result to the engine.
QString CQuilloraDlg::SourcePathOfRow(int row) const
{
    return m_fileList->GetItemText(row, PathColumn) + QChar(platform::kSeparator) +
           m_fileList->GetItemText(row, FileColumn);
}

void CQuilloraDlg::OnAddFiles()
{
    // The run is active before its first status disables the buttons, and stays so for a moment
    // after they are enabled again. QueuedRows holds row numbers, so the rows must not change in
    // between.
    if (m_runActive)
        return;
    QList<SourceFile> files;
    for (const QString &path : PickSourceFiles()) {
        const QString fullPath = QDir::toNativeSeparators(path);
        files.append({fullPath, QString::fromStdWString(NameOfPath(fullPath.toStdWString()))});
    }
    AddSourceFiles(files);
}

void CQuilloraDlg::OnAddFolder()
{
    if (m_runActive)
        return;
    const QString chosen = PickFolder();
    if (!chosen.isEmpty()) {
        const QString folder = QDir::toNativeSeparators(chosen);
        QList<SourceFile> files;
        for (const QString &name : BooksInFolder(folder))
            files.append({JoinPath(folder, name), name});
        AddSourceFiles(files);
    }
    UpdateData(false);
}

// The names go from the engine's form to the shown one here; callers join them to the folder
// themselves.
QStringList CQuilloraDlg::BooksInFolder(const QString &folder) const
{
    QStringList books;
    for (const std::wstring &name : Engine.BooksInFolder(EnginePath(folder)))
        books.append(ShownPath(name));
    return books;
}

void CQuilloraDlg::AddSourcePaths(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    if (m_runActive) {
        // Appended, so that several lots can wait together; ShowRunState hands them all back here
        // once the run has ended.
        m_pendingPaths += paths;
        return;
    }
    QList<SourceFile> files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // A relative path, as a command line may give, is made absolute first, so that the folder
        // column and the duplicate key don't depend on the current directory.
        const QString fullPath = QDir::toNativeSeparators(info.absoluteFilePath());
        // Looked at by the bytes of its name, which Qt may not have.
        std::error_code error;
        const std::filesystem::path native = FileSystemPath(fullPath);
        // With an error code these checks don't throw: a path that is gone or can't be read fails
        // both and is passed over.
        if (std::filesystem::is_directory(native, error)) {
            for (const QString &name : BooksInFolder(fullPath))
                files.append({JoinPath(fullPath, name), name});
        } else if (std::filesystem::is_regular_file(native, error) &&
                   Engine.IsSupportedSource(EnginePath(fullPath))) {
            files.append({fullPath, info.fileName()});
        }
    }
    AddSourceFiles(files);
    // One word for the whole lot, not one per file passed over.
    if (files.isEmpty()) {
        QStringList patterns;
        for (const std::wstring &extension : Engine.SourceExtensions())
            patterns.append(QStringLiteral("*.") + QString::fromStdWString(extension));
        Message(QStringLiteral("Nothing to add: none of these is a book (%1).")
                    .arg(patterns.join(QStringLiteral(", "))));
    }
}

void CQuilloraDlg::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void CQuilloraDlg::dragMoveEvent(QDragMoveEvent *event)
{
    // Files and folders are welcome anywhere on the window, but not while a
    // run is active. Always a copy: a move would let the source delete them.
    if (!m_runActive && (event->possibleActions() & Qt::CopyAction) &&
        !DraggedPaths(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CQuilloraDlg::dropEvent(QDropEvent *event)
{
    const QStringList paths = DraggedPaths(event->mimeData());
    // Asked again, because a run may have started since the last drag move.
    if (m_runActive || paths.isEmpty() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The drag's source waits for the drop to return; a message about the
    // books must not keep it waiting.
    QTimer::singleShot(0, this, [this, paths] { AddSourcePaths(paths); });
}

void CQuilloraDlg::AddSourceFiles(const QList<SourceFile> &files)
{
    QStringList alreadyAdded;
    for (const SourceFile &file : files) {
        // Each key is stored at once, so a book that comes twice in the same lot is reported as
        // well.
        if (!AddSourceFile(file.fullPath, file.fileName))
            alreadyAdded.append(file.fileName);
    }
    ReportAlreadyAdded(alreadyAdded);
}

void CQuilloraDlg::ReportAlreadyAdded(const QStringList &names)
{
    // One message for a whole folder of them, naming the first few.
    constexpr qsizetype kNamed = 5;
    if (names.isEmpty())
        return;
    if (names.size() == 1) {
        Message(QStringLiteral("'%1' is already added.").arg(names.first()));
        return;
    }
    QStringList lines;
    // Seven names give five lines and then "and 2 more".
    for (qsizetype i = 0; i < qMin(names.size(), kNamed); ++i)
        lines.append(QStringLiteral("'%1'").arg(names[i]));
    if (names.size() > kNamed)
        lines.append(QStringLiteral("and %1 more").arg(names.size() - kNamed));
    Message(
        QStringLiteral("%1 books are already added:\n%2").arg(names.size()).arg(lines.join(u'\n')));
}

bool CQuilloraDlg::AddSourceFile(const QString &fullPath, const QString &fileName)
{
    const QString folder = QString::fromStdWString(FolderOfPath(fullPath.toStdWString()));
    const QString key = ListedKey(fileName, folder);
    if (m_listed.contains(key))
        return false;
    // A size that cannot be read is left empty; the row is listed all the same.
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(FileSystemPath(fullPath), error);
    // Whole kilobytes, rounded down: 2500 bytes show as 2, and 1023 as 0.
    const QString size = error ? QString() : QString::number(int32_t(bytes / 1024));
    // The texts follow the order of the Column enum; the status starts empty.
    m_fileList->AppendRow({fileName, size, folder, QString()});
    m_listed.insert(key);
    return true;
}

void CQuilloraDlg::OnRemoveSelected()
{
    if (m_runActive)
        return;
    int row = 0;
    while (row < m_fileList->GetItemCount()) {
        if (m_fileList->GetCheck(row) != 0) {
            // The key is read from the row's own texts, so it has to go before the row does.
            m_listed.remove(ListedKey(m_fileList->GetItemText(row, FileColumn),
                                      m_fileList->GetItemText(row, PathColumn)));
            m_fileList->DeleteItem(row);
        } else {
            // Only a kept row moves the index on, since a deletion brings the next row to the same
            // number. With rows 1 and 2 of four checked, both are deleted at index 1.
            ++row;
        }
    }
}

void CQuilloraDlg::OnRemoveAll()
{
    if (m_runActive || m_fileList->GetItemCount() == 0)
        return;
    m_fileList->DeleteAllItems();
    // Without this, the removed books would be refused as duplicates when added again.
    m_listed.clear();
    Engine.ClearJobs();
}

void CQuilloraDlg::OnSourceFolderOption()
{
    ChooseOutputOption(true);
}

void CQuilloraDlg::OnCustomizeOption()
{
    ChooseOutputOption(false);
}

void CQuilloraDlg::ChooseOutputOption(bool sourceFolder)
{
    if (m_runActive) {
        // The worker reads the engine's choice: it stays until the run ends.
        ApplyOptionState();
        // The click may already have moved the mark, so ApplyOptionState has just set both buttons
        // back from the engine's value.
        return;
    }
    (sourceFolder ? m_customizeOption : m_sourceFolderOption)->setChecked(false);
    Engine.SaveInSourceFolder = sourceFolder ? 1 : 0;
    // SetRunningState works out the same two states from the option button when a run ends.
    m_browse->setEnabled(!sourceFolder);
    m_outputBox->setEnabled(!sourceFolder);
}

void CQuilloraDlg::ApplyOptionState()
{
    m_sourceFolderOption->setChecked(Engine.SaveInSourceFolder != 0);
    m_customizeOption->setChecked(Engine.SaveInSourceFolder == 0);
}

void CQuilloraDlg::OnBrowse()
{
    // A cancelled pick keeps the earlier folder. Whether the folder exists is checked only when a
    // conversion starts.
    const QString chosen = PickFolder();
    if (!chosen.isEmpty())
        OutputFolder = QDir::toNativeSeparators(chosen);
    UpdateData(false);
}
