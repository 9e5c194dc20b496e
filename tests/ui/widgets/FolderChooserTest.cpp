// The folder chooser: local folders, and the shares and folders of a real Samba server.
#include "ui/widgets/FolderChooser.h"
#include "jobs/uJob_DriveImage.h"
#include "storage/StorageConnection.h"
#include "support/MissingFacility.h"
#include "support/SmbServer.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Fixture that builds one chooser dialog per test and looks up its child widgets by object name.
// findChild returns null when no child has that name and type, so each pointer depends on the
// dialog's object names matching these strings.
class FolderChooserTest : public testing::Test
{
protected:
    // The dialog is declared before the widget pointers, so it is constructed first and their
    // default member initializers can search its children.
    TfrmFolderChooser dialog;
    QLineEdit* edServer = dialog.findChild<QLineEdit*>("edServer");
    QPushButton* btShowShares = dialog.findChild<QPushButton*>("btShowShares");
    QTreeWidget* tvNetwork = dialog.findChild<QTreeWidget*>("tvNetwork");
    QLineEdit* edFolder = dialog.findChild<QLineEdit*>("edFolder");
    QLabel* lbStatus = dialog.findChild<QLabel*>("lbStatus");
    QLabel* lbAccount = dialog.findChild<QLabel*>("lbAccount");
    QPushButton* btOK = dialog.findChild<QPushButton*>("btOK");

    // Polls Busy() while Qt processes events, for at most 30 seconds, and returns false if the
    // dialog is still busy by then. Server requests finish in the background, so the tests call
    // this after every action that asks the server, before reading the tree, the status or the
    // folder.
    bool waitUntilIdle()
    {
        return QTest::qWaitFor([this] { return !dialog.Busy(); }, 30000);
    }
    // findItems with only MatchExactly compares column 0 of top-level items, so this finds shares
    // but not folders inside them; it returns the first match, or null when there is none.
    QTreeWidgetItem* topItem(const QString& text) const
    {
        const QList<QTreeWidgetItem*> found = tvNetwork->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
};

// With answers queued, ChooseFolder returns them in order without showing a window, and an empty
// answer comes back as an empty path, the cancel. asked() keeps the settings of each call, so the
// first call's title and user can be checked.
TEST_F(FolderChooserTest, TheHookAnswersWithoutShowingAndRemembersWhatWasAsked)
{
    // Cleared at both ends so answers queued here cannot reach another test's ChooseFolder.
    FolderChooserHook::clearAnswers();
    FolderChooserHook::answerNext("//server/share/images");
    FolderChooserHook::answerNext(QString());
    TFolderChooserSettings settings;
    settings.Title = "Choose a Network folder";
    settings.Root = frNetwork;
    settings.Credentials = {"anna", "secret"};
    EXPECT_EQ(ChooseFolder(nullptr, settings), "//server/share/images");
    EXPECT_EQ(ChooseFolder(nullptr, settings), "") << "an empty answer is a cancel";
    ASSERT_EQ(FolderChooserHook::asked().size(), 2);
    EXPECT_EQ(FolderChooserHook::asked()[0].Title, "Choose a Network folder");
    EXPECT_EQ(FolderChooserHook::asked()[0].Credentials.User, "anna");
    FolderChooserHook::clearAnswers();
}

// With no network root the server field is hidden and the start folder fills the folder field. OK
// then checks that the typed folder exists on disk.
TEST_F(FolderChooserTest, LocallyOnlyAnExistingFolderIsAccepted)
{
    const QString folder = TestEnvironment::makeFolder("chosen");
    TFolderChooserSettings settings;
    settings.Title = "Pick";
    settings.Prompt = "Pick a folder";
    settings.StartFolder = folder;
    dialog.Prepare(settings);
    EXPECT_EQ(dialog.windowTitle(), "Pick");
    EXPECT_FALSE(edServer->isVisibleTo(&dialog));
    EXPECT_EQ(edFolder->text(), folder) << "the start folder is selected";

    edFolder->setText(folder + "/missing");
    btOK->click();
    // The dialog never closed, so result() is still Rejected, its value before any accept.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(lbStatus->isVisibleTo(&dialog));
    EXPECT_TRUE(lbStatus->text().contains("does not exist")) << lbStatus->text().toStdString();

    edFolder->setText(folder);
    btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenFolder(), folder);
}

// One Samba server is shared by every test in the suite. It is created once before the first test
// and deleted after the last. Without smbd the server stays null and SetUp skips each test. A
// failed start is kept in startError and fails each test with that text.
class NetworkFolderChooserTest : public FolderChooserTest
{
protected:
    static void SetUpTestSuite()
    {
        if (!SmbServer::available())
            return;
        server = new SmbServer;
        // Share listing is switched on so that Show shares returns the server's shares.
        server->enableShareListing();
        if (!server->start())
            startError = server->errorText();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // The skip comes first, so no test body dereferences a null server.
    void SetUp() override
    {
        ZORVAN_SKIP_UNLESS(SmbServer::available(), "smbd needs root and the samba package");
        ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
    }

    // Builds network-root settings for the server's own user. The password is a parameter, so a
    // test can pass a wrong one to reach the login failure.
    TFolderChooserSettings networkSettings(const QString& password) const
    {
        TFolderChooserSettings settings;
        settings.Title = "Choose a Network folder";
        settings.Prompt = "Choose a Network folder";
        settings.Root = frNetwork;
        settings.Credentials = {server->user(), password};
        return settings;
    }
    QString serverName() const { return QStringLiteral("127.0.0.1:%1").arg(server->port()); }

    static SmbServer* server;
    static QString startError;
};

SmbServer* NetworkFolderChooserTest::server = nullptr;
QString NetworkFolderChooserTest::startError;

// Expanding a tree item starts a folder listing, so each expansion is followed by a wait. Choosing
// a folder fills the folder field with the share URL plus its path. That path must then work as a
// drive image job's network destination.
TEST_F(NetworkFolderChooserTest, BrowsesSharesAndFoldersAndReturnsAPathAJobCanUse)
{
    ASSERT_TRUE(QDir().mkpath(server->shareFolder() + "/images/weekly"));
    dialog.Prepare(networkSettings(server->password()));
    EXPECT_TRUE(lbAccount->text().contains(server->user())) << lbAccount->text().toStdString();
    EXPECT_FALSE(btOK->isEnabled()) << "nothing chosen yet";

    edServer->setText(serverName());
    btShowShares->click();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_FALSE(lbStatus->isVisibleTo(&dialog)) << lbStatus->text().toStdString();
    QTreeWidgetItem* share = topItem("share");
    ASSERT_NE(share, nullptr);
    EXPECT_NE(topItem("public"), nullptr);
    // The IPC$ share is left out of the list.
    EXPECT_EQ(topItem("IPC$"), nullptr);

    share->setExpanded(true);
    ASSERT_TRUE(waitUntilIdle());
    QTreeWidgetItem* images = nullptr;
    for (int i = 0; i < share->childCount(); ++i)
        if (share->child(i)->text(0) == "images")
            images = share->child(i);
    ASSERT_NE(images, nullptr);
    images->setExpanded(true);
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(images->childCount(), 1);
    tvNetwork->setCurrentItem(images->child(0));
    const QString expected = server->shareUrl() + "/images/weekly";
    EXPECT_EQ(edFolder->text(), expected);

    // OK checks the folder on the server before accepting, so the accept comes later; the test
    // waits on the result instead of on Busy.
    btOK->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog.result() == QDialog::Accepted; }, 30000))
        << lbStatus->text().toStdString();
    EXPECT_EQ(dialog.ChosenFolder(), expected);

    TJob_DriveImage job(QStringLiteral("Image"));
    job.DestinationType = dtNetwork;
    job.DestinationPath = dialog.ChosenFolder();
    job.Destination_NetworkUsername = server->user();
    job.Destination_NetworkPassword = server->password();
    const TStorageConnectionResult connection = ConnectToStorage(job);
    EXPECT_TRUE(connection.ok()) << connection.error.toStdString();
    // The job name "Image" is appended as the last folder of the path that ConnectToStorage
    // returns.
    EXPECT_EQ(connection.folder, expected + "/Image");
    DisconnectFromStorage(job);
}

// The typed folder is only checked when OK is pressed. The check finds it missing and keeps the
// dialog open with "was not found".
TEST_F(NetworkFolderChooserTest, AMissingTypedFolderIsRefusedInsideTheDialog)
{
    dialog.Prepare(networkSettings(server->password()));
    // A whole path typed as the server lists the server and proposes the path.
    edServer->setText(server->shareUrl() + "/not-there");
    QTest::keyClick(edServer, Qt::Key_Return);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(edFolder->text(), server->shareUrl() + "/not-there");
    EXPECT_NE(topItem("share"), nullptr);
    btOK->click();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(lbStatus->text().contains("was not found")) << lbStatus->text().toStdString();
}

// One dialog is prepared again for each case. The message is a regular expression, so the unknown
// host passes with either wording. On failure the tree stays empty and OK stays disabled.
TEST_F(NetworkFolderChooserTest, AnUnknownHostAndAWrongPasswordShowAnErrorInsideTheDialog)
{
    struct Case
    {
        const char* name;
        QString server;
        QString password;
        const char* message;
    };
    // Names under the .invalid top-level domain are reserved never to resolve.
    const Case cases[] = {
        {"unknown host", "no-such-host.invalid", server->password(), "cannot be reached|was not found"},
        {"wrong password", serverName(), "wrong-password", "Access denied"},
    };
    for (const Case& c : cases) {
        dialog.Prepare(networkSettings(c.password));
        edServer->setText(c.server);
        btShowShares->click();
        EXPECT_TRUE(dialog.isEnabled()) << "the window stays usable while the server is asked";
        ASSERT_TRUE(waitUntilIdle()) << c.name;
        EXPECT_TRUE(lbStatus->isVisibleTo(&dialog)) << c.name;
        EXPECT_TRUE(QRegularExpression(c.message).match(lbStatus->text()).hasMatch())
            << c.name << ": " << lbStatus->text().toStdString();
        EXPECT_EQ(tvNetwork->topLevelItemCount(), 0) << c.name;
        EXPECT_FALSE(btOK->isEnabled()) << c.name;
    }
}

// With a start folder on a server, Prepare writes "//host:port" into the server field and starts
// listing its shares. No folder is chosen until the user picks one.
TEST_F(NetworkFolderChooserTest, AStartServerIsListedWithNoFolderChosen)
{
    TFolderChooserSettings settings = networkSettings(server->password());
    settings.StartFolder = server->shareUrl() + "/images";
    dialog.Prepare(settings);
    EXPECT_EQ(edServer->text(), "//" + serverName());
    EXPECT_TRUE(edFolder->text().isEmpty());
    // The listing was started by Prepare, so the test waits before looking for the share.
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_NE(topItem("share"), nullptr);
}

} // namespace
