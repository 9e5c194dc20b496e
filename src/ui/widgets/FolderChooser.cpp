/*
 * Shows a modal dialog that picks a folder, either on the local file system or as a
 * "//server/share/folder" network path, unless FolderChooserHook has queued answers, in which case
 * ChooseFolder returns those instead. Prepare sets the dialog up for one showing. In network mode,
 * ShowShares lists a server's shares and networkItemExpanded lists folders when an item is first
 * expanded. Both run through runInBackground, which counts pending requests and drops answers
 * started before the latest `generation` bump. Selecting a tree item fills the folder box;
 * okClicked validates that text, may check it on a worker thread, and ends in acceptFolder.
 */
#include "ui/widgets/FolderChooser.h"

#include "base/Placeholders.h"
#include "i18n/Translate.h"
#include "platform/smb/SmbPath.h"
#include "ui/widgets/BackgroundWork.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QQueue>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// The queue is a function-local static, so it is created on first use and shared by every
// ChooseFolder call in the process; answers are taken first in, first out.
QQueue<QString>& queuedAnswers()
{
    static QQueue<QString> answers;
    return answers;
}

// Holds the settings of each call that a queued answer served, in call order, for
// FolderChooserHook::asked.
QList<TFolderChooserSettings>& askedSettings()
{
    static QList<TFolderChooserSettings> asked;
    return asked;
}

// kPathRole holds each network item's full path, so a share "docs" under "//srv" stores
// "//srv/docs". kListedRole stops a second listing on later expansions.
constexpr int kPathRole = Qt::UserRole;
constexpr int kListedRole = Qt::UserRole + 1; // the item's folders have been asked for

// What the user typed as a server ("host", "host:port", "//host", "\\host", "smb://host", or a whole
// network path) as a "//host[:port]" path; empty when it names no server.
QString serverPathOf(const QString& typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return QString();
    // Bare text such as "srv" or "srv:445" is given the leading "//" so that it parses as a
    // network path. A whole path such as "//srv/docs/x" keeps only its host part, because the
    // share and the rest are cleared below.
    if (!IsSmbPath(text))
        text.prepend(QStringLiteral("//"));
    TSmbPath path = ParseSmbPath(text);
    path.share.clear();
    path.rest.clear();
    return path.host.isEmpty() ? QString() : path.toPath();
}

// Turns an errno value from a listing or a check into a message. The group of connection errors
// names only the host parsed from `path`; any unlisted code falls back to the system's strerror
// text.
QString errorText(int error, const QString& path)
{
    const QString server = ParseSmbPath(path).host;
    switch (error) {
    case EACCES:
    case EPERM:
        return FillPlaceholders(
            Translate(QStringLiteral("Access denied to \"%s\". Check the user name and the password.")),
            {path});
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return FillPlaceholders(Translate(QStringLiteral("\"%s\" was not found.")), {path});
    case ENOTDIR:
        return FillPlaceholders(Translate(QStringLiteral("\"%s\" is not a folder.")), {path});
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ENETDOWN:
    case ETIMEDOUT:
    case ECONNRESET:
        return FillPlaceholders(Translate(QStringLiteral("The server \"%s\" cannot be reached.")), {server});
    case EINVAL:
        return FillPlaceholders(Translate(QStringLiteral("\"%s\" is not a network path.")), {path});
    default:
        return FillPlaceholders(Translate(QStringLiteral("Unable to read \"%s\": %s")),
                                {path, QString::fromLocal8Bit(std::strerror(error))});
    }
}

// Carries a worker's result back to the window thread: Error is 0 on success, and Names then holds
// the listed entries, which may be none.
struct TNames
{
    int Error = 0;
    QStringList Names;
};

} // namespace

// While answers are queued, each call consumes exactly one and records its settings without
// building a dialog; a queued empty string reads as a cancel. Otherwise the dialog runs modally,
// and ChosenFolder is returned only when exec reports Accepted.
QString ChooseFolder(QWidget* parent, const TFolderChooserSettings& settings)
{
    if (!queuedAnswers().isEmpty()) {
        askedSettings().append(settings);
        return queuedAnswers().dequeue();
    }
    TfrmFolderChooser dialog(parent);
    dialog.Prepare(settings);
    return dialog.exec() == QDialog::Accepted ? dialog.ChosenFolder() : QString();
}

namespace FolderChooserHook {

void answerNext(const QString& path)
{
    queuedAnswers().enqueue(path);
}

// Empties both the pending answers and the record of settings asked, so one test's leftovers
// cannot serve the next.
void clearAnswers()
{
    queuedAnswers().clear();
    askedSettings().clear();
}

// Returns a copy, so later calls do not change a list the caller already holds.
QList<TFolderChooserSettings> asked()
{
    return askedSettings();
}

} // namespace FolderChooserHook

// Every widget is parented to the dialog and so is deleted with it. btOK and btCancel are read
// from `buttons` inside the initialiser list, which works only because `buttons` is declared
// before them in the class.
TfrmFolderChooser::TfrmFolderChooser(QWidget* parent)
    : QDialog(parent), lbPrompt(new QLabel(this)), lbServer(new QLabel(this)), edServer(new QLineEdit(this)),
      btShowShares(new QPushButton(this)), lbAccount(new QLabel(this)), tvNetwork(new QTreeWidget(this)),
      tvLocal(new QTreeView(this)), localModel(new QFileSystemModel(this)), lbFolder(new QLabel(this)),
      edFolder(new QLineEdit(this)), lbStatus(new QLabel(this)),
      buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      btOK(buttons->button(QDialogButtonBox::Ok)), btCancel(buttons->button(QDialogButtonBox::Cancel))
{
    setObjectName(QStringLiteral("frmFolderChooser"));
    lbPrompt->setObjectName(QStringLiteral("lbPrompt"));
    edServer->setObjectName(QStringLiteral("edServer"));
    btShowShares->setObjectName(QStringLiteral("btShowShares"));
    lbAccount->setObjectName(QStringLiteral("lbAccount"));
    tvNetwork->setObjectName(QStringLiteral("tvNetwork"));
    tvLocal->setObjectName(QStringLiteral("tvLocal"));
    edFolder->setObjectName(QStringLiteral("edFolder"));
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel->setObjectName(QStringLiteral("btCancel"));

    lbPrompt->setWordWrap(true);
    lbServer->setBuddy(edServer);
    lbFolder->setBuddy(edFolder);
    lbStatus->setWordWrap(true);
    // Makes the status text selectable, so an error message can be copied.
    lbStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    tvNetwork->setHeaderHidden(true);
    tvNetwork->setColumnCount(1);

    // The model lists only folders and drives, never files or the "." and ".." entries, and
    // read-only mode stops the view from renaming or moving anything.
    localModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    localModel->setReadOnly(true);
    localModel->setRootPath(QStringLiteral("/"));
    tvLocal->setModel(localModel);
    tvLocal->setRootIndex(localModel->index(QStringLiteral("/")));
    tvLocal->setHeaderHidden(true);
    // Hides every column except the name (the file system model also has size, type and date
    // columns).
    for (int column = 1; column < localModel->columnCount(); ++column)
        tvLocal->hideColumn(column);

    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(lbServer);
    serverRow->addWidget(edServer, 1);
    serverRow->addWidget(btShowShares);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(lbFolder);
    folderRow->addWidget(edFolder, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbPrompt);
    layout->addLayout(serverRow);
    layout->addWidget(lbAccount);
    layout->addWidget(tvNetwork, 1);
    layout->addWidget(tvLocal, 1);
    layout->addLayout(folderRow);
    layout->addWidget(lbStatus);
    layout->addWidget(buttons);
    resize(520, 460);

    // Enter in the server box lists its shares instead of confirming the dialog.
    btShowShares->setAutoDefault(false);
    btOK->setAutoDefault(false);
    btCancel->setAutoDefault(false);
    connect(edServer, &QLineEdit::returnPressed, this, &TfrmFolderChooser::ShowShares);
    // Enter in the folder box goes through the same validation as the OK button.
    connect(edFolder, &QLineEdit::returnPressed, this, &TfrmFolderChooser::okClicked);
    connect(btShowShares, &QPushButton::clicked, this, &TfrmFolderChooser::ShowShares);
    connect(tvNetwork, &QTreeWidget::itemExpanded, this, &TfrmFolderChooser::networkItemExpanded);
    connect(tvNetwork, &QTreeWidget::itemSelectionChanged, this, &TfrmFolderChooser::networkSelectionChanged);
    connect(tvLocal->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmFolderChooser::localSelectionChanged);
    // Re-evaluated on every change, including the setText calls that selections and Prepare make.
    connect(edFolder, &QLineEdit::textChanged, this, &TfrmFolderChooser::updateOkButton);
    // The model reads folders asynchronously, so each loaded folder that is the start folder, one
    // of its ancestors or the root gets another try at selecting it. With a start of "/srv/data",
    // loading "/srv" retries, but loading "/sr" does not, because the prefix test requires the
    // trailing '/'.
    connect(localModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) {
        if (!localStart.isEmpty() &&
            (localStart == folder || localStart.startsWith(folder + '/') || folder == QLatin1String("/")))
            showLocalStart();
    });
    // The user's own choice ends the wait for the start folder.
    connect(tvLocal, &QTreeView::clicked, this, [this] { localStart.clear(); });
    connect(btOK, &QPushButton::clicked, this, &TfrmFolderChooser::okClicked);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmFolderChooser::~TfrmFolderChooser() = default;

// Bumping `generation` makes any answer still pending from an earlier showing fall on deaf ears.
// All texts are translated again on every showing.
void TfrmFolderChooser::Prepare(const TFolderChooserSettings& settings)
{
    current = settings;
    chosenFolder.clear();
    ++generation;
    setWindowTitle(settings.Title);
    lbPrompt->setText(settings.Prompt);
    lbPrompt->setVisible(!settings.Prompt.isEmpty());
    lbServer->setText(Translate(QStringLiteral("Server:")));
    btShowShares->setText(Translate(QStringLiteral("Show shares")));
    lbFolder->setText(Translate(QStringLiteral("Folder:")));
    btOK->setText(Translate(QStringLiteral("OK")));
    btCancel->setText(Translate(QStringLiteral("Cancel")));
    edServer->setPlaceholderText(Translate(QStringLiteral("server name or address")));
    setStatus(QString(), false);
    edFolder->clear();
    tvNetwork->clear();

    const bool network = settings.Root == frNetwork;
    lbServer->setVisible(network);
    edServer->setVisible(network);
    btShowShares->setVisible(network);
    lbAccount->setVisible(network);
    tvNetwork->setVisible(network);
    tvLocal->setVisible(!network);
    if (network) {
        // A user name that is blank after trimming means no account was given, and the label then
        // says that the current user or a guest connects.
        const QString user = settings.Credentials.User.trimmed();
        lbAccount->setText(
            user.isEmpty() ? Translate(QStringLiteral("Connecting as the current user or as a guest."))
                           : FillPlaceholders(Translate(QStringLiteral("Connecting as \"%s\".")), {user}));
        edFolder->setPlaceholderText(QStringLiteral("//server/share/folder"));
        // Only the server part of StartFolder is used, so "//srv/docs/a" lists the shares of
        // "//srv" and selects nothing; an empty result shows a hint instead of starting a listing.
        const QString server = serverPathOf(settings.StartFolder);
        edServer->setText(server);
        if (!server.isEmpty())
            ShowShares();
        else
            setStatus(Translate(QStringLiteral(
                          "Type the name or the address of a server and choose \"Show shares\".")),
                      false);
        edServer->setFocus();
    } else {
        edFolder->setPlaceholderText(QString());
        const QString start = settings.StartFolder.trimmed();
        // Collapses the tree and clears the current item so that nothing from a previous showing
        // stays selected.
        tvLocal->collapseAll();
        tvLocal->setCurrentIndex(QModelIndex());
        localStart.clear();
        if (!start.isEmpty() && QFileInfo(start).isDir()) {
            // Absolute form is used so that it matches the paths that directoryLoaded reports, for
            // example a relative "docs" resolved against the working directory.
            localStart = QFileInfo(start).absoluteFilePath();
            edFolder->setText(localStart);
            // This first attempt succeeds only if the model already holds the folder's row;
            // otherwise the directoryLoaded handler retries.
            showLocalStart();
        }
        tvLocal->setFocus();
    }
    updateOkButton();
}

// The request is counted before OK is re-evaluated, so OK is disabled while work runs. `started`
// records the generation, and the callback always lowers the count but passes the result on only
// if no listing began meanwhile. For example, if shares of A are asked, then shares of B, A's
// answer arrives with started 1 against generation 2 and is dropped.
template <class Result>
void TfrmFolderChooser::runInBackground(std::function<Result()> work, std::function<void(const Result&)> done)
{
    ++pendingRequests;
    updateOkButton();
    const quint64 started = generation;
    RunThenCallback<Result>(this, std::move(work),
                            [this, started, done = std::move(done)](const Result& result) {
                                --pendingRequests;
                                if (started == generation)
                                    done(result);
                                updateOkButton();
                            });
}

void TfrmFolderChooser::ShowShares()
{
    const QString typed = edServer->text().trimmed();
    const QString server = serverPathOf(typed);
    // Raised before the tree is cleared, so that folder listings or checks still pending for the
    // old tree are ignored when they finish.
    ++generation;
    tvNetwork->clear();
    edFolder->clear();
    if (server.isEmpty()) {
        setStatus(Translate(QStringLiteral("Please type the name or the address of a server.")), true);
        return;
    }
    edServer->setText(server);
    // A whole path typed as the server is taken as the folder, too.
    if (IsSmbPath(typed) && ParseSmbPath(typed).isValid())
        edFolder->setText(NormaliseSmbPath(typed));
    setStatus(FillPlaceholders(Translate(QStringLiteral("Connecting to \"%s\"...")), {server}), false);
    // The credentials are copied into the work lambda, so the worker thread reads no dialog
    // member.
    const TSmbCredentials credentials = current.Credentials;
    runInBackground<TNames>(
        [server, credentials] {
            TNames result;
            result.Error = ListSmbShares(server, credentials, result.Names);
            return result;
        },
        [this, server](const TNames& result) {
            if (result.Error != 0) {
                setStatus(errorText(result.Error, server), true);
                return;
            }
            if (result.Names.isEmpty()) {
                setStatus(
                    FillPlaceholders(Translate(QStringLiteral("\"%s\" offers no shared folders.")), {server}),
                    false);
                return;
            }
            setStatus(QString(), false);
            // Each share gets an expander before its folders are known, so expanding it emits
            // itemExpanded and starts the first listing.
            const QIcon shareIcon = style()->standardIcon(QStyle::SP_DriveNetIcon);
            for (const QString& share : result.Names) {
                auto* item = new QTreeWidgetItem(tvNetwork, {share});
                item->setIcon(0, shareIcon);
                item->setData(0, kPathRole, server + '/' + share);
                item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            }
        });
}

// The listed flag is set before the request starts, so expanding the same item again while that
// request is pending asks nothing more.
void TfrmFolderChooser::networkItemExpanded(QTreeWidgetItem* item)
{
    if (item->data(0, kListedRole).toBool())
        return;
    item->setData(0, kListedRole, true);
    const QString folder = item->data(0, kPathRole).toString();
    const TSmbCredentials credentials = current.Credentials;
    setStatus(FillPlaceholders(Translate(QStringLiteral("Reading \"%s\"...")), {folder}), false);
    runInBackground<TNames>(
        [folder, credentials] {
            TNames result;
            result.Error = ListSmbFolders(folder, credentials, result.Names);
            return result;
        },
        [this, folder](const TNames& result) {
            // The item may have gone with a new listing of the same server: look it up again.
            QTreeWidgetItem* parent = nullptr;
            // Finds the first item in the whole tree whose path matches, which may be a fresh item
            // that the same server listing created.
            for (QTreeWidgetItemIterator it(tvNetwork); *it && !parent; ++it)
                if ((*it)->data(0, kPathRole).toString() == folder)
                    parent = *it;
            if (!parent)
                return;
            if (result.Error != 0) {
                // Asked again on the next expansion.
                parent->setData(0, kListedRole, false);
                setStatus(errorText(result.Error, folder), true);
                return;
            }
            setStatus(QString(), false);
            const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
            for (const QString& name : result.Names) {
                auto* child = new QTreeWidgetItem(parent, {name});
                child->setIcon(0, folderIcon);
                child->setData(0, kPathRole, folder + '/' + name);
                child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            }
            // An empty folder loses its expander, so it no longer looks expandable.
            if (result.Names.isEmpty())
                parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        });
}

// Called from Prepare and after each folder load. It does nothing once localStart is cleared,
// which a click in the tree does.
void TfrmFolderChooser::showLocalStart()
{
    if (localStart.isEmpty())
        return;
    // The model reads folders in the background: the start folder's row exists once its parent is read.
    const QModelIndex index = localModel->index(localStart);
    if (!index.isValid())
        return;
    // Blocks currentChanged while selecting, so localSelectionChanged does not rewrite the folder
    // box that Prepare already filled.
    const QSignalBlocker blocker(tvLocal->selectionModel());
    tvLocal->setCurrentIndex(index);
    tvLocal->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TfrmFolderChooser::networkSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = tvNetwork->selectedItems();
    if (!selected.isEmpty())
        edFolder->setText(selected.first()->data(0, kPathRole).toString());
}

void TfrmFolderChooser::localSelectionChanged()
{
    const QModelIndex index = tvLocal->currentIndex();
    if (index.isValid())
        edFolder->setText(localModel->filePath(index));
}

// In network mode, text that is not a network path yields an empty string, which keeps OK disabled
// and makes okClicked report the expected form.
QString TfrmFolderChooser::typedFolder() const
{
    const QString text = edFolder->text().trimmed();
    if (current.Root == frNetwork)
        return IsSmbPath(text) ? NormaliseSmbPath(text) : QString();
    return text;
}

// OK needs a parseable network path, or any non-empty local text, and no request in flight; it is
// re-run whenever the text or the pending count changes.
void TfrmFolderChooser::updateOkButton()
{
    const QString folder = typedFolder();
    const bool usable = current.Root == frNetwork ? ParseSmbPath(folder).isValid() : !folder.isEmpty();
    btOK->setEnabled(usable && !Busy());
}

// The palette is copied from the dialog every time, so an earlier error's red does not carry over
// to a plain message. The "error" property lets style sheets tell the two apart, and an empty text
// hides the label.
void TfrmFolderChooser::setStatus(const QString& text, bool isError)
{
    lbStatus->setText(text);
    lbStatus->setProperty("error", isError);
    QPalette palette = this->palette();
    if (isError)
        palette.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x20));
    lbStatus->setPalette(palette);
    lbStatus->setVisible(!text.isEmpty());
}

void TfrmFolderChooser::okClicked()
{
    const QString folder = typedFolder();
    if (current.Root == frNetwork) {
        if (!ParseSmbPath(folder).isValid()) {
            setStatus(Translate(QStringLiteral("Please choose a shared folder: //server/share/folder")),
                      true);
            return;
        }
        if (!current.OnlyExistingFolder) {
            acceptFolder(folder);
            return;
        }
        // The check runs through runInBackground, so OK stays disabled until the answer arrives;
        // only error 0 accepts.
        setStatus(FillPlaceholders(Translate(QStringLiteral("Checking \"%s\"...")), {folder}), false);
        const TSmbCredentials credentials = current.Credentials;
        runInBackground<int>([folder, credentials] { return CheckSmbFolder(folder, credentials); },
                             [this, folder](const int& error) {
                                 if (error != 0)
                                     setStatus(errorText(error, folder), true);
                                 else
                                     acceptFolder(folder);
                             });
        return;
    }
    if (folder.isEmpty())
        return;
    // A local folder that need not exist is still returned in absolute form.
    const QFileInfo info(folder);
    if (current.OnlyExistingFolder && !info.isDir()) {
        setStatus(FillPlaceholders(Translate(QStringLiteral("The folder \"%s\" does not exist.")), {folder}),
                  true);
        return;
    }
    acceptFolder(info.absoluteFilePath());
}

// The path is stored before accept, so ChosenFolder is already set when exec returns.
void TfrmFolderChooser::acceptFolder(const QString& folder)
{
    chosenFolder = folder;
    QDialog::accept();
}
