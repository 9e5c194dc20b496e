/*
 * Keeps the main window's position, size, maximised state and events pane height in an INI file
 * under the config folder. The same file holds the DesktopSettings flags. Loading gives nothing
 * when the file is missing or unreadable, and otherwise each value is present only when stored as
 * a number.
 */
#include "app/core/WindowLayout.h"

#include "platform/desktop/AskingUser.h"
#include "platform/desktop/StandardFolders.h"

#include <QFileInfo>
#include <QSettings>

namespace {

std::optional<qint32> readValue(const QSettings& settings, const QString& name)
{
    bool ok = false;
    const qint32 value = settings.value(name).toInt(&ok);
    // A missing or non-numeric key gives nullopt, so a caller can keep its own default for that
    // value alone.
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

} // namespace

QString WindowLayoutFilePath()
{
    return StandardFolders::configFolder() + QStringLiteral("/" ZORVAN_APP_TITLE "/window.ini");
}

std::optional<TWindowLayout> LoadWindowLayout()
{
    if (!QFileInfo::exists(WindowLayoutFilePath()))
        return std::nullopt;
    QSettings settings(WindowLayoutFilePath(), QSettings::IniFormat);
    // A file that cannot be read or parsed counts as no layout at all.
    if (settings.status() != QSettings::NoError)
        return std::nullopt;
    TWindowLayout layout;
    layout.X = readValue(settings, QStringLiteral("window_x"));
    layout.Y = readValue(settings, QStringLiteral("window_y"));
    layout.W = readValue(settings, QStringLiteral("window_w"));
    layout.H = readValue(settings, QStringLiteral("window_h"));
    // The maximised state is read back as the 1 or 0 that SaveWindowLayout stores.
    layout.M = readValue(settings, QStringLiteral("window_m"));
    layout.EventsHeight = readValue(settings, QStringLiteral("events_height"));
    return layout;
}

bool SaveWindowLayout(qint32 x, qint32 y, qint32 width, qint32 height, bool maximized, qint32 eventsHeight)
{
    // When the folder cannot be made, nothing is saved.
    if (!MakePathForAskingUser(QFileInfo(WindowLayoutFilePath()).path()))
        return false;
    QSettings settings(WindowLayoutFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("window_x"), x);
    settings.setValue(QStringLiteral("window_y"), y);
    settings.setValue(QStringLiteral("window_w"), width);
    settings.setValue(QStringLiteral("window_h"), height);
    settings.setValue(QStringLiteral("window_m"), maximized ? 1 : 0);
    // These two keys are always written as 0 and 1, and LoadWindowLayout does not read them.
    settings.setValue(QStringLiteral("view_as_cards"), 0);
    settings.setValue(QStringLiteral("events_visible"), 1);
    settings.setValue(QStringLiteral("events_height"), eventsHeight);
    settings.sync();
    // QSettings replaces the file as a whole: the new file is root's in an elevated instance.
    GiveToAskingUser(settings.fileName());
    return settings.status() == QSettings::NoError;
}
