#include "QtTranslation.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>

namespace tovel::ui {
namespace {

// Whether the session's messages locale asks for untranslated texts.
bool SessionAsksForUntranslatedTexts()
{
    return AsksForUntranslatedTexts(MessagesLocaleName(qEnvironmentVariable("LC_ALL"),
                                                       qEnvironmentVariable("LC_MESSAGES"),
                                                       qEnvironmentVariable("LANG")));
}

} // namespace

QString MessagesLocaleName(const QString& lcAll, const QString& lcMessages, const QString& lang)
{
    for (const QString* value : {&lcAll, &lcMessages, &lang}) {
        if (!value->isEmpty())
            return *value;
    }
    return {};
}

bool AsksForUntranslatedTexts(const QString& messagesLocale)
{
    const QString language =
        messagesLocale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    return language.isEmpty() || language == QLatin1String("C") ||
           language == QLatin1String("POSIX");
}

ScopedQtTranslation::ScopedQtTranslation()
{
    if (!SessionAsksForUntranslatedTexts())
        Install(QLocale::system(), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

ScopedQtTranslation::ScopedQtTranslation(const QLocale& locale, const QString& folder)
{
    Install(locale, folder);
}

void ScopedQtTranslation::Install(const QLocale& locale, const QString& folder)
{
    // "qt" is the catalogue Qt names for applications: for most languages it brings in the one
    // of Qt's base parts, and for some (Swedish, Slovenian, ...) it is the only one there is.
    // The user's languages are tried in order, so English early in the list wins over a later
    // language, since Qt's English catalogue is found first.
    m_translator.emplace();
    if (!m_translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder))
        return;
    // A right-to-left catalogue turns the application around when it is installed. Qt 6 lays
    // out the text of every widget in the application's direction, whatever the widget's own:
    // "Brows..." would read "...Brows" on the form, and a message ending in a full stop would
    // start with it. The program's windows are left to right in every language, so the
    // application is set so for good, and Qt's parts speak the language from the left.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QCoreApplication::installTranslator(&*m_translator);
}

QString ScopedQtTranslation::CatalogueFile() const
{
    return m_translator && !m_translator->isEmpty() ? m_translator->filePath() : QString();
}

} // namespace tovel::ui
