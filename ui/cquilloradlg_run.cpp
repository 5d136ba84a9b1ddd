// Conversion control and status display of the main window.
#include "cmylistctrl.h"
#include "cquilloradlg.h"
#include "platform.h"
#include "shownpath.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidgetItem>
#include <chrono>
#include <thread>
#include <utility>

namespace {

const char *RunStateWord(JobState state)
{
    switch (state) {
    case JobState::Converting:
        return "started...";
    case JobState::Stopping:
        return "pausing...";
    case JobState::Stopped:
        return "stopped...";
    case JobState::Finished:
        return "finished...";
    case JobState::Failed:
        return "failed...";
    case JobState::Processing:
        return "processing...";
    default:
        return "";
    }
}

const char *JobStateLabel(JobState state)
{
    switch (state) {
    case JobState::Converting:
        return "Converting...";
    case JobState::Stopped:
        return "Stopped";
    case JobState::Finished:
        return "Finished";
    case JobState::Failed:
        return "Failed";
    default:
        return "Waiting...";
    }
}

} // namespace

void CQuilloraDlg::OnConvertAll()
{
    if (!CanStartConversion() || !CheckOutputFolder())
        return;
    QueueRows(false);
    StartRun();
}

void CQuilloraDlg::OnConvertSelected()
{
    if (!CanStartConversion())
        return;
    QueueRows(true);
    if (QueuedRows.isEmpty()) {
        Message(QStringLiteral("Please select file(s) to convert."));
        return;
    }
    if (!CheckOutputFolder())
        return;
    StartRun();
}

bool CQuilloraDlg::CanStartConversion()
{
    if (m_runActive)
        return false;
    UpdateData(true);
    // A start that is refused changes nothing: the last run's statuses stay.
    if (m_fileList->GetItemCount() == 0) {
        Message(QStringLiteral("Please add source files."));
        return false;
    }
    return true;
}

bool CQuilloraDlg::CheckOutputFolder()
{
    if (OutputFolderExists())
        return true;
    Message(QStringLiteral("The output folder doesn't exist."));
    return false;
}

void CQuilloraDlg::QueueRows(bool checkedOnly)
{
    if (Engine.JobCount() > 0)
        Engine.ClearJobs();
    QueuedRows.clear();
    for (int row = 0, count = m_fileList->GetItemCount(); row < count; ++row) {
        const int32_t check = m_fileList->GetCheck(row);
        if (checkedOnly && check != 1)
            continue;
        // Converting all leaves no row checked.
        if (!checkedOnly && check != 0)
            m_fileList->SetCheck(row, false);
        if (Engine.AddJob(EnginePath(SourcePathOfRow(row)).c_str()) >= 0)
            QueuedRows.append(row);
    }
}

bool CQuilloraDlg::OutputFolderExists() const
{
    std::error_code error;
    return !OutputFolder.isEmpty() &&
           std::filesystem::is_directory(FileSystemPath(OutputFolder), error);
}

void CQuilloraDlg::StartRun()
{
    ClearStatusColumn();
    m_summary->hide();
    m_overwriteAnswer = OverwriteAnswer::Ask;
    m_keptJobs.clear();
    m_converted = m_failed = m_stopped = 0;
    Engine.Callback = &CQuilloraDlg::OnStatus;
    Engine.CallbackData = this;
    Engine.TargetFolder = EnginePath(OutputFolder);
    m_runActive = true;
    Engine.StartConversion();
    // One unit a step, so that the bar moves at every step of any run.
    m_progress->setRange(0, qMax(1, Engine.ProgressStepCount()));
    m_progress->setValue(0);
}

void CQuilloraDlg::OnStop()
{
    if (m_stopAsked)
        return;
    // The run waits for the answer at its next step: no new step, no new
    // book and no question about an existing target meanwhile.
    m_stopAsked = true;
    Engine.HoldWorker(true);
    if (Message(QStringLiteral("Are you sure that you want to stop?"),
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        Engine.RequestStop();
    Engine.HoldWorker(false);
    m_stopAsked = false;
}

void CQuilloraDlg::ClearStatusColumn()
{
    for (int row = 0, count = m_fileList->GetItemCount(); row < count; ++row) {
        m_fileList->SetItemText(row, StatusColumn, QString());
        SetStatusToolTip(row, QString());
        if (QTreeWidgetItem *item = m_fileList->topLevelItem(row);
            item && !item->icon(StatusColumn).isNull())
            item->setIcon(StatusColumn, QIcon());
    }
}

void CQuilloraDlg::SetProgressPos(int value)
{
    m_progress->setValue(qBound(0, value, m_progress->maximum()));
}

void CQuilloraDlg::SetRunningState(bool running)
{
    // Stop and the Convert buttons share a place: a click aimed at the ones
    // that go must not land on the ones that come.
    if (running != (RunControlsShown != 0)) {
        for (CxSkinButton *button : running
                                        ? QList<CxSkinButton *>{m_stop}
                                        : QList<CxSkinButton *>{m_convertAll, m_convertSelected})
            button->IgnorePressesFor(QApplication::doubleClickInterval());
    }
    m_convertAll->setVisible(!running);
    m_convertSelected->setVisible(!running);
    m_stop->setVisible(running);
    m_progress->setVisible(running);
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_addFiles, m_addFolder, m_removeSelected, m_removeAll, m_help, m_sourceFolderOption,
             m_customizeOption, m_pageSize})
        control->setEnabled(!running);
    const bool customize = !running && m_customizeOption->isChecked();
    m_browse->setEnabled(customize);
    m_outputBox->setEnabled(customize);
    ShowPageSize();
    RunControlsShown = running ? 1 : 0;
    update(m_convertSelected->geometry().united(m_convertAll->geometry()));
}

int32_t CQuilloraDlg::OnStatus(void *callbackData, int32_t event, int32_t index, int32_t value)
{
    auto *dialog = static_cast<CQuilloraDlg *>(callbackData);
    if (!dialog)
        return 0;
    return dialog->HandleStatus(StatusEvent(event), index, value);
}

int32_t CQuilloraDlg::HandleStatus(StatusEvent event, int32_t index, int32_t value)
{
    // Widgets are touched on the window's thread only. From the worker the
    // call waits for the window; the window never waits for the worker.
    const auto onWindowThread = [this](auto &&work) {
        if (QThread::currentThread() == thread())
            work();
        else
            QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
    };
    const auto state = JobState(value);
    int32_t result = 0;

    switch (event) {
    case StatusEvent::TargetExists:
        for (bool asked = false; !asked;) {
            // A question that arrives while the stop question is open waits
            // for its answer; after a Yes it is not asked at all.
            onWindowThread([&] {
                asked = !m_stopAsked;
                if (asked) {
                    result = AskOverwrite(index);
                    repaint();
                }
            });
            if (!asked && !Engine.WaitWhileHeld())
                break;
        }
        break;
    case StatusEvent::RunStateChanged:
        platform::DebugOutput("Convert ");
        platform::DebugOutput(RunStateWord(state));
        onWindowThread([&] {
            ShowRunState(state);
            repaint();
        });
        platform::DebugOutput("\n");
        break;
    case StatusEvent::JobStateChanged: {
        bool lastFinished = false;
        onWindowThread([&] {
            lastFinished = ShowJobState(index, state);
            repaint();
        });
        if (state == JobState::Finished) {
            // The full bar stays in sight for a moment before the idle set
            // hides it; the wait is the worker's, not the window's.
            if (lastFinished)
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            onWindowThread([&] {
                EndFinishedJob(index);
                repaint();
            });
        }
        platform::DebugOutput(QStringLiteral("Item %1 state : %2\n")
                                  .arg(index)
                                  .arg(QLatin1String(JobStateLabel(state)))
                                  .toStdString());
        break;
    }
    }
    return result;
}

int32_t CQuilloraDlg::AskOverwrite(int32_t index)
{
    // A window that is closing asks nothing and replaces nothing; Yes to All
    // and No to All answer for the rest of the run.
    bool replace = !m_closePending && m_overwriteAnswer == OverwriteAnswer::ReplaceAll;
    if (!m_closePending && m_overwriteAnswer == OverwriteAnswer::Ask) {
        const QMessageBox::StandardButton answer = Message(
            QStringLiteral("'%1' already exists.\nDo you want to replace it?")
                .arg(QString::fromStdWString(Engine.GetJob(index).TargetPath)),
            QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll);
        if (answer == QMessageBox::YesToAll)
            m_overwriteAnswer = OverwriteAnswer::ReplaceAll;
        else if (answer == QMessageBox::NoToAll)
            m_overwriteAnswer = OverwriteAnswer::KeepAll;
        replace = answer == QMessageBox::Yes || answer == QMessageBox::YesToAll;
    }
    if (replace) {
        SetRunningState(true);
        return 1;
    }
    // The job's end, which follows, moves the bar past it.
    if (!m_closePending)
        m_keptJobs.insert(index);
    SetRunningState(false);
    return 0;
}

void CQuilloraDlg::ShowRunState(JobState state)
{
    if (state != JobState::Stopped && state != JobState::Finished)
        return;
    if (state == JobState::Stopped) {
        if (!m_closePending)
            Message(QStringLiteral("The converting stopped."));
        SetRunningState(false);
    }
    // The run's last word: the worker calls no more.
    m_runActive = false;
    ShowPageSize();
    ShowRunSummary(state == JobState::Stopped);
    if (m_closePending)
        QMetaObject::invokeMethod(this, &CQuilloraDlg::EndDialog, Qt::QueuedConnection);
    else if (!m_pendingPaths.isEmpty())
        QMetaObject::invokeMethod(
            this, [this] { AddSourcePaths(std::exchange(m_pendingPaths, {})); },
            Qt::QueuedConnection);
}

void CQuilloraDlg::ShowRunSummary(bool stopped)
{
    // A run without a single job has nothing to tell.
    if (QueuedRows.isEmpty())
        return;
    QString line = QStringLiteral("%1 converted, %2 kept, %3 failed")
                       .arg(m_converted)
                       .arg(m_keptJobs.size())
                       .arg(m_failed);
    if (stopped || m_stopped > 0)
        line += QStringLiteral(", %1 stopped").arg(m_stopped);
    m_summary->setText(line + u'.');
    m_summary->show();
}

void CQuilloraDlg::SetRowStatus(int32_t index, const QString &text)
{
    if (index < 0 || index >= QueuedRows.size())
        return;
    const int row = QueuedRows[index];
    m_fileList->SetItemText(row, StatusColumn, text);
    // A failed book's Status tells why when the pointer rests on it; a kept
    // one, that its PDF was there and stayed.
    const JobItem job = Engine.GetJob(index);
    QString tip;
    if (job.State == JobState::Failed)
        tip = QString::fromStdWString(FailReasonLine(job.Reason, job.ReasonDetail));
    else if (job.State == JobState::Stopped && m_keptJobs.contains(index))
        tip = QStringLiteral("The PDF already existed and was kept:\n%1")
                  .arg(QString::fromStdWString(job.TargetPath));
    SetStatusToolTip(row, tip);
    // Finished and Failed told apart by shape as well as colour.
    if (QTreeWidgetItem *item = m_fileList->topLevelItem(row)) {
        const QIcon mark = job.State == JobState::Finished ? m_finishedMark
                           : job.State == JobState::Failed ? m_failedMark
                                                           : QIcon();
        if (item->icon(StatusColumn).cacheKey() != mark.cacheKey())
            item->setIcon(StatusColumn, mark);
    }
}

void CQuilloraDlg::SetStatusToolTip(int row, const QString &text)
{
    // Only a change is written, so that the list reports no change that is none.
    QTreeWidgetItem *item = m_fileList->topLevelItem(row);
    if (item && item->toolTip(StatusColumn) != text)
        item->setToolTip(StatusColumn, text);
}

bool CQuilloraDlg::ShowJobState(int32_t index, JobState state)
{
    const int32_t rowCount = m_fileList->GetItemCount();
    const int32_t lastJob = int32_t(QueuedRows.size()) - 1;
    const QString word = QLatin1String(JobStateLabel(state));
    switch (state) {
    case JobState::Converting:
        SetRowStatus(index, word);
        SetRunningState(true);
        break;
    case JobState::Stopped:
        if (!m_keptJobs.contains(index))
            ++m_stopped;
        SetRowStatus(index, word);
        SetProgressPos(qMax(m_progress->value(), Engine.ProgressSteps.load()));
        Engine.ProgressBase = m_progress->value();
        if (index == rowCount - 1)
            SetRunningState(false);
        break;
    case JobState::Finished:
        ++m_converted;
        Engine.ProgressBase = m_progress->value();
        SetRowStatus(index, word);
        if (index == lastJob) {
            SetProgressPos(m_progress->maximum());
            return true;
        }
        SetProgressPos(Engine.ProgressSteps);
        break;
    case JobState::Failed:
        ++m_failed;
        SetRowStatus(index, word);
        // The failed job's share is spent: the bar moves past it, never back.
        SetProgressPos(qMax(m_progress->value(), Engine.ProgressSteps.load()));
        Engine.ProgressBase = m_progress->value();
        if (index == rowCount - 1 || index == lastJob)
            SetRunningState(false);
        break;
    case JobState::Processing:
        SetProgressPos(Engine.ProgressSteps);
        break;
    default:
        break;
    }
    return false;
}

void CQuilloraDlg::EndFinishedJob(int32_t index)
{
    if (index == m_fileList->GetItemCount() - 1 || index == int32_t(QueuedRows.size()) - 1)
        SetRunningState(false);
}
