// The main window's list, selection, keys, command states and status bar.
#include "base/AppState.h"
#include "i18n/Translate.h"
#include "jobs/JobCatalogue.h"
#include "jobs/JobStatusText.h"
#include "ui/mainwindow/TEventsPanelWidget.h"
#include "ui/mainwindow/TfrmMainOstrinBackup.h"
#include "ui/mainwindow/TJobListModel.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

void TfrmMainOstrinBackup::Refresh(const TTickCounts& counts)
{
    // Refreshes the view first, then the status bar with the counts of this call.
    refreshView();
    updateStatusBar(counts);
}

void TfrmMainOstrinBackup::refreshView()
{
    // The selected job is remembered before the model refreshes, so the selection follows the job
    // when rows move. The selection is only set again when Refresh reports a change. A row outside
    // the list clears it.
    const TJob* selected = model->shownJobAt(selectedRow());
    if (model->Refresh())
        selectJob(model->rowOf(selected));
    UpdateCommandStates();
}

int TfrmMainOstrinBackup::selectedRow() const
{
    const QModelIndexList selected = lbJobsList->selectionModel()->selectedIndexes();
    // -1 when nothing is selected; otherwise the row of the first selected index.
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TfrmMainOstrinBackup::FlushEvents(qint32 maxLines)
{
    events->Flush(maxLines);
}

void TfrmMainOstrinBackup::AppendToEventsPanel(const QString& text)
{
    events->Append(text);
}

TJob* TfrmMainOstrinBackup::selectedJob() const
{
    // The -1 for no selection is passed on to the model as it is.
    return model->jobAt(selectedRow());
}

void TfrmMainOstrinBackup::selectJob(int index)
{
    QItemSelectionModel* selection = lbJobsList->selectionModel();
    // Any row outside 0 to rowCount()-1, -1 included, clears the selection.
    if (index < 0 || index >= model->rowCount()) {
        selection->clear();
        return;
    }
    // ClearAndSelect keeps the selection to a single row, and scrollTo keeps that row in view.
    selection->setCurrentIndex(model->index(index), QItemSelectionModel::ClearAndSelect);
    lbJobsList->scrollTo(model->index(index));
}

void TfrmMainOstrinBackup::bindPauseItems(bool paused)
{
    // When paused, Resume takes Pause's place in each menu, and the other way round when not
    // paused. Inserting before the old item and then removing it keeps the position. A menu
    // without the item to replace is skipped, so a second call with the same value changes
    // nothing.
    QAction* wanted = paused ? ActionResume : ActionPause;
    QAction* bound = paused ? ActionPause : ActionResume;
    for (QMenu* menu : {menuRun, pmRun}) {
        if (!menu->actions().contains(bound))
            continue;
        menu->insertAction(bound, wanted);
        menu->removeAction(bound);
    }
}

void TfrmMainOstrinBackup::UpdateCommandStates()
{
    TJob* job = selectedJob();
    // Only a job with status jsNone counts as idle. With no job, idle is false, which also keeps
    // the Verify line below from dereferencing null.
    const bool idle = job && job->JobStatus.load() == jsNone;
    for (QAction* action : {ActionBackup, ActionRestore, ActionRemove, ActionSettings, ActionRename,
                            ActionHistory, ActionLog, ActionDuplicate})
        action->setEnabled(idle);
    menuEdit->menuAction()->setEnabled(idle);
    // Drive images record no checksums of their contents: only files-and-folders jobs are verified.
    ActionVerify->setEnabled(idle && job->Kind() == jkFilesAndFolders);

    // Pause, Resume and Cancel are enabled or disabled together.
    const auto setRunItems = [this](bool enabled) {
        for (QAction* action : {ActionPause, ActionResume, ActionCancel})
            action->setEnabled(enabled);
    };
    if (!job) {
        setRunItems(false);
        // With no job there is no context menu, and the run items are off.
        popupMenu = nullptr;
    } else {
        // The status picks which context menu opens: pmJob for an idle job, pmRun for one that is
        // waiting, running or paused.
        switch (job->JobStatus.load()) {
        case jsNone:
            setRunItems(false);
            popupMenu = pmJob;
            break;
        case jsWaiting:
        case jsRunning:
            setRunItems(true);
            popupMenu = pmRun;
            // A waiting or running job shows Pause.
            bindPauseItems(false);
            break;
        case jsPaused:
            setRunItems(true);
            popupMenu = pmRun;
            // A paused job shows Resume in the place of Pause.
            bindPauseItems(true);
            break;
        case jsCancelling:
            // Left as they were: the run is about to end.
            break;
        }
    }
    // Row 0 cannot move up and the last row cannot move down. With 5 rows and row 4 selected, Down
    // is off and Up is on. With no job both are off.
    const int row = job ? model->rowOf(job) : -1;
    btMoveUp->setEnabled(row > 0);
    btMoveDown->setEnabled(row >= 0 && row < model->rowCount() - 1);
}

QMenu* TfrmMainOstrinBackup::contextMenuForSelection() const
{
    // Null when nothing is selected, whatever popupMenu still holds.
    return selectedJob() ? popupMenu : nullptr;
}

void TfrmMainOstrinBackup::updateStatusBar(const TTickCounts& counts)
{
    // Kept as lastCounts for later use.
    lastCounts = counts;
    // A panel's text is only set when it differs, so panels whose text is unchanged are left
    // alone.
    const auto set = [](QLabel* panel, const QString& text) {
        if (panel->text() != text)
            panel->setText(text);
    };
    set(lbStatusJobs,
        Translate(QStringLiteral("Jobs")) + QStringLiteral(": ") + QString::number(counts.Jobs));
    set(lbStatusRunning,
        Translate(QStringLiteral("Running")) + QStringLiteral(": ") + QString::number(counts.Running));
    set(lbStatusCancelled,
        Translate(QStringLiteral("Cancelled")) + QStringLiteral(": ") + QString::number(counts.Cancelled));
    set(lbStatusInfo, statusInfoText());
}

// The next scheduled backup of all jobs, so the user sees at a glance that the scheduler has work.
QString TfrmMainOstrinBackup::statusInfoText() const
{
    if (!services.Jobs)
        return {};
    // The current moment is taken once, so every job is measured from the same moment.
    const TScheduleMoment now = TScheduleMoment::current();
    std::optional<TScheduleMoment> earliest;
    const TJob* earliestJob = nullptr;
    for (int i = 0; i < services.Jobs->count(); ++i) {
        const TJob* job = services.Jobs->at(i);
        const std::optional<TScheduleMoment> next = NextScheduledStart(job->SchedulingSettings, now);
        // The comparison is strict, so on a tie the job that comes first in the catalogue is
        // shown.
        if (next && (!earliest || next->totalMsecs() < earliest->totalMsecs())) {
            earliest = next;
            earliestJob = job;
        }
    }
    if (!earliest)
        return Translate(QStringLiteral("No backup is scheduled"));
    return Translate(QStringLiteral("Next backup:")) + ' ' + earliestJob->stJobName + QStringLiteral(", ") +
           FormatShortDateLongTime(earliest->toDateTime());
}

void TfrmMainOstrinBackup::fitLastSection()
{
    // Nothing is resized while the program is ending.
    if (AppTerminating.load())
        return;
    // The fourth section fills the width the first three leave. For example, sections of 100, 80
    // and 120 in a 500-wide viewport give 200. A viewport narrower than 300 gives 0. The section
    // is only resized when its size would change.
    const int used = header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2);
    const int width = lbJobsList->viewport()->width();
    if (header->sectionSize(3) != qMax(0, width - used))
        header->resizeSection(3, qMax(0, width - used));
}

void TfrmMainOstrinBackup::moveSelected(bool up)
{
    TJob* job = selectedJob();
    if (!job || !services.Jobs)
        return;
    // MoveUp and MoveDown take the catalogue's index, found by name, not the list row. When MoveUp
    // or MoveDown fails, for example at an edge, the view is not refreshed.
    const int row = services.Jobs->indexOfName(job->stJobName);
    if (row < 0 || !(up ? services.Jobs->MoveUp(row) : services.Jobs->MoveDown(row)))
        return;
    refreshView();
}

bool TfrmMainOstrinBackup::listKeyPressed(int key)
{
    // With no selection the row is -1. Up then does nothing, and Down selects row 0 when the list
    // has rows. True is returned for every key, so every other key is swallowed.
    const int row = selectedRow();
    if (key == Qt::Key_Up && row > 0)
        selectJob(row - 1);
    else if (key == Qt::Key_Down && row + 1 < model->rowCount())
        selectJob(row + 1);
    return true;
}

void TfrmMainOstrinBackup::listRightPressed(const QPoint& position)
{
    // A right press on empty space clears the selection.
    const QModelIndex index = lbJobsList->indexAt(position);
    selectJob(index.isValid() ? index.row() : -1);
}

bool TfrmMainOstrinBackup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbJobsList) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Tab still moves the focus on and the menu key still opens the row's menu: the list must
            // not trap the keyboard.
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Menu)
                return false;
            return listKeyPressed(key);
        }
        if (event->type() == QEvent::Resize)
            fitLastSection();
    } else if (watched == lbJobsList->viewport()) {
        // Right double clicks are swallowed as well, so the list never sees right clicks. Only the
        // press selects a row.
        const bool press = event->type() == QEvent::MouseButtonPress;
        if ((press || event->type() == QEvent::MouseButtonDblClick) &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            if (press)
                listRightPressed(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        }
        if (event->type() == QEvent::Resize)
            fitLastSection();
    }
    // All other events go on to the base class.
    return QMainWindow::eventFilter(watched, event);
}
