/*
 * Maps a locale's language to the program's own code and picks the locale to use: the first
 * non-empty value of LC_ALL, LC_MESSAGES and LANG, or Qt's system locale when none is set.
 */
#include "platform/desktop/SystemLanguage.h"

#include <QHash>

QString LanguageCodeForLocale(const QLocale& locale)
{
    // The program's own codes; Japanese, Chinese and Korean keep their historical forms.
    static const QHash<QLocale::Language, QString> codes = {
        {QLocale::Arabic, "ar"},     {QLocale::Chinese, "cn"},  {QLocale::German, "de"},
        {QLocale::Greek, "el"},      {QLocale::Spanish, "es"},  {QLocale::French, "fr"},
        {QLocale::Hungarian, "hu"},  {QLocale::Italian, "it"},  {QLocale::Japanese, "jp"},
        {QLocale::Korean, "kr"},     {QLocale::Dutch, "nl"},    {QLocale::Polish, "pl"},
        {QLocale::Portuguese, "pt"}, {QLocale::Romanian, "ro"}, {QLocale::Russian, "ru"},
        {QLocale::Turkish, "tr"},
    };
    return codes.value(locale.language(), QStringLiteral("en"));
}

QString SystemLanguageCode()
{
    // The order gives precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        // The encoding suffix is cut before parsing, so "de_DE.UTF-8" becomes "de_DE", whose
        // language German gives "de".
        if (!value.isEmpty())
            return LanguageCodeForLocale(QLocale(value.section('.', 0, 0)));
    }
    return LanguageCodeForLocale(QLocale::system());
}
