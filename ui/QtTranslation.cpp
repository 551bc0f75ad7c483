#include "QtTranslation.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>

namespace tovel::ui {

ScopedQtTranslation::ScopedQtTranslation()
{
    // Follows the order of the user's languages: English early in the list wins over a later
    // language, since Qt's English catalogue is found first.
    if (!AsksForUntranslatedTexts(MessagesLocaleName()))
        Install(QLocale::system(), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

ScopedQtTranslation::ScopedQtTranslation(const QLocale& locale, const QString& folder)
{
    Install(locale, folder);
}

ScopedQtTranslation::~ScopedQtTranslation()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

void ScopedQtTranslation::Install(const QLocale& locale, const QString& folder)
{
    if (!m_translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        return;
    m_installed = QCoreApplication::installTranslator(&m_translator);
    // A right-to-left catalogue turns the application around. Qt 6 lays out the text of every
    // widget in the application's direction, whatever the widget's own: "Brows..." would read
    // "...Brows" on the form, and a message ending in a full stop would start with it. The
    // program's windows are left to right in every language, so the application stays so, and
    // Qt's parts speak the language from the left.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

QString ScopedQtTranslation::CatalogueFile() const
{
    return m_installed ? m_translator.filePath() : QString();
}

bool AsksForUntranslatedTexts(const QString& messagesLocale)
{
    // "C", "POSIX", and C with an encoding or modifier ("C.UTF-8", "C@x"); nothing set is C.
    const QString language =
        messagesLocale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    return language.isEmpty() || language == QLatin1String("C") ||
           language == QLatin1String("POSIX");
}

QString MessagesLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

} // namespace tovel::ui
