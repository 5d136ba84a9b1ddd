#pragma once

#include "azwpdfeng.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QMessageBox>
#include <QSet>
#include <cstdint>
#include <functional>

class CAdsDialog;
class CMyListCtrl;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The main window: the file list, the output options, the conversion control
// and its status display. It owns the engine and the one COptions object.
class CQuilloraDlg : public QDialog
{
    Q_OBJECT

public:
    CQuilloraDlg();
    ~CQuilloraDlg() override;

    // The pickers and message boxes, replaceable by tests.
    std::function<QStringList()> PickSourceFiles;
    std::function<QString()> PickFolder;
    std::function<QMessageBox::StandardButton(const QString &text, QMessageBox::StandardButtons)>
        ShowMessage;

    // Whether a conversion worker may still call back (from the start until
    // the run's last notification has been handled).
    bool IsRunActive() const { return m_runActive; }

    int32_t RunControlsShown = 0;
    QList<int32_t> QueuedRows;
    QString OutputFolder;
    CAdsDialog *AdPanel = nullptr;

    static int32_t OnStatus(void *callbackData, int32_t event, int32_t index, int32_t value);

public slots:
    // Enter and Escape end nothing.
    void accept() override {}
    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
#endif

private:
    void CreateControls();
    void OnInitDialog();
    bool UpdateData(bool saveAndValidate);
    void SetupFileList();
    void SetupSkinButtons();
    void CreateAdPanel();
    void Layout(int width, int height);
    void SetColumnWidths();
    void ShowAboutBox();
    void OpenWebSite();
    void EndDialog();
    QMessageBox::StandardButton Message(const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    // The file list.
    void OnAddFiles();
    void OnAddFolder();
    void AddSourceFile(const QString &fullPath, const QString &fileName);
    void OnRemoveSelected();
    void OnRemoveAll();
    QString SourcePathOfRow(int row) const;

    // The output options.
    void OnSourceFolderOption();
    void OnCustomizeOption();
    void ChooseOutputOption(bool sourceFolder);
    void OnBrowse();
    void ApplyOptionState();

    // The conversion.
    void OnConvertAll();
    void OnConvertSelected();
    void OnStop();
    bool OutputFolderExists() const;
    void StartRun();
    void SetRunningState(bool running);
    void ClearStatusColumn();
    void SetProgressPos(int value);
    int32_t HandleStatus(StatusEvent event, int32_t index, int32_t value);
    int32_t AskOverwrite(int32_t index);
    void ShowRunState(JobState state);
    bool ShowJobState(int32_t index, JobState state);
    void EndFinishedJob(int32_t index);
    void SetRowStatus(int32_t index, const QString &text);

    CMyListCtrl *m_fileList = nullptr;
    QPushButton *m_addFiles = nullptr;
    QPushButton *m_addFolder = nullptr;
    QPushButton *m_removeAll = nullptr;
    QPushButton *m_removeSelected = nullptr;
    QPushButton *m_help = nullptr;
    QPushButton *m_convertAll = nullptr;
    QPushButton *m_convertSelected = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_browse = nullptr;
    QRadioButton *m_sourceFolderOption = nullptr;
    QRadioButton *m_customizeOption = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_link = nullptr;
    QFrame *m_adFrame = nullptr;
    QLabel *m_outputLabel = nullptr;
    QLineEdit *m_outputBox = nullptr;

    QIcon AppIcon;
    // File and Path of every row, to refuse duplicates without a scan.
    QSet<QString> m_listed;
    bool m_runActive = false;
    bool m_closePending = false;
    bool m_ended = false;

    // Last, so that it goes first: its destructor waits for its worker.
    AzwPdfEng Engine;
};
