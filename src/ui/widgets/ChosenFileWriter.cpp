/*
 * Writes the bytes through QSaveFile, so an existing file is only replaced when commit succeeds.
 * On success the path goes to GiveToAskingUser; otherwise an error box shows the file's error
 * text.
 */
#include "ui/widgets/ChosenFileWriter.h"

#include "i18n/Translate.h"
#include "platform/desktop/AskingUser.h"
#include "ui/dialogs/MessageDialog.h"

#include <QSaveFile>

bool WriteChosenFile(QWidget* parent, const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit()) {
        GiveToAskingUser(path);
        return true;
    }
    ShowMessageDialog(Translate(QStringLiteral("Unable to save the file:")) + ' ' + path +
                          QStringLiteral("\n\n") + file.errorString(),
                      mtError, mbOK, 0, parent);
    return false;
}
