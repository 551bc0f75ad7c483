#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

#include <optional>

namespace tovel::ui {

// The messages locale: the first of the values of LC_ALL, LC_MESSAGES and LANG that is not empty.
QString MessagesLocaleName(const QString& lcAll, const QString& lcMessages, const QString& lang);

// Whether a messages locale asks for untranslated texts: C or POSIX, with or without an
// encoding or modifier; nothing set is C. Then a list of preferred languages (LANGUAGE) is
// ignored, as every program that translates its messages ignores it; Qt alone would still read it.
bool AsksForUntranslatedTexts(const QString& messagesLocale);

// Qt's own parts of the program's windows in the user's language, from the translations
// installed with Qt: the chooser (its default title, labels, buttons and overwrite question),
// the standard buttons of a message box and the context menus of the fields and the help text.
// Installed for as long as the object lives; it must outlive every window. Every window stays
// left to right, in a right-to-left language too. Nothing the program itself says is translated:
// its texts have no translation context that Qt's catalogues know. A language without a
// catalogue, or a folder without catalogues, leaves everything in English.
class ScopedQtTranslation final
{
public:
    // The user's language, as the system's own programs read it: the list of preferred languages
    // of the system locale, unless the session's messages locale asks for untranslated texts.
    ScopedQtTranslation();
    // The catalogue for a given locale's languages from the given folder.
    ScopedQtTranslation(const QLocale& locale, const QString& folder);
    ScopedQtTranslation(const ScopedQtTranslation&) = delete;
    ScopedQtTranslation& operator=(const ScopedQtTranslation&) = delete;

    // The catalogue in use, or an empty string when Qt speaks English.
    QString CatalogueFile() const;

private:
    void Install(const QLocale& locale, const QString& folder);

    // Removes itself from the application when destroyed. Made only when a catalogue is looked
    // for: an English start runs none of its code.
    std::optional<QTranslator> m_translator;
};

} // namespace tovel::ui
