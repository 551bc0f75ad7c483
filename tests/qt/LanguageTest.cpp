// Qt's own parts in the user's language, everything the program says exactly as written: the
// chooser, a message box, a field's context menu and the form, with Qt's catalogue of a language
// installed as the program installs it at start.

#include "QtMessageBoxPresenter.h"
#include "QtTranslation.h"
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tovel;
using namespace tovel::test;

namespace {

// What a person sees of a widget of the form: where it is and what it says.
QStringList FormLayout(QWidget& form)
{
    // The rows begin with the window title, so a translated title would show as a difference. One
    // row follows for each descendant widget in findChildren order, so the comparison also depends
    // on the order of the children. Only labels and buttons contribute text; every other widget
    // gets an empty quoted text.
    QStringList rows = {form.windowTitle()};
    for (QWidget* child : form.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(child))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(child))
            text = button->text();
        // geometry() is relative to the parent widget, so the rows record where each widget sits
        // inside its parent and not where it is on screen.
        const QRect r = child->geometry();
        // The three strings fill %1 to %3 in one call, and the chained arg calls then fill %4 to
        // %8 in order. A row reads like: QPushButton browseButton "..." 10,20 80x24 ltr. The last
        // field catches a widget mirrored right to left.
        rows << QStringLiteral("%1 %2 \"%3\" %4,%5 %6x%7 %8")
                    .arg(QLatin1String(child->metaObject()->className()), child->objectName(), text)
                    .arg(r.x())
                    .arg(r.y())
                    .arg(r.width())
                    .arg(r.height())
                    .arg(child->isLeftToRight() ? "ltr" : "rtl");
    }
    return rows;
}

// Looks the text up in whatever catalogue is installed at the moment. When nothing matches, Qt
// returns the text unchanged, so the expected value is English in the English rows and the
// catalogue's wording otherwise.
QString Translated(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

// Gathers the text of each button in every button box of the window, box by box. Buttons that sit
// outside a button box are not included.
QStringList ButtonTexts(QWidget& window)
{
    QStringList texts;
    for (QDialogButtonBox* box : window.findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* button : box->buttons())
            texts << button->text();
    }
    return texts;
}

// A context menu is its own top-level pop-up, so it is looked for among the top-level widgets.
// Returns the first visible menu, or nullptr while none is shown.
QMenu* VisibleMenu()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(window); menu != nullptr && menu->isVisible())
            return menu;
    }
    return nullptr;
}

} // namespace

class LanguageTest final : public QObject
{
    Q_OBJECT

private slots:
    void qtPartsFollowTheLanguage_data();
    void qtPartsFollowTheLanguage();
    void messagesLocaleAsksForEnglish_data();
    void messagesLocaleAsksForEnglish();
};

void LanguageTest::qtPartsFollowTheLanguage_data()
{
    QTest::addColumn<QLocale>("locale");
    // When true, the translation is pointed at an empty temporary folder, so no catalogue can be
    // found even for German.
    QTest::addColumn<bool>("missingCatalogues");
    // The save title a person of that language reads; empty where only "not English" is checked.
    QTest::addColumn<QString>("saveTitle");
    // Rows marked right to left also check that the catalogue declares that direction.
    QTest::addColumn<bool>("rightToLeft");

    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << false
                            << QStringLiteral("Speichern unter") << false;
    QTest::newRow("Arabic, right to left")
        << QLocale(QLocale::Arabic, QLocale::Egypt) << false << QString() << true;
    // Swedish has only Qt's older whole catalogue, no catalogue of Qt's base parts.
    QTest::newRow("Swedish") << QLocale(QLocale::Swedish, QLocale::Sweden) << false
                             << QStringLiteral("Spara som") << false;
    // The C locale asks for no translation, so the row expects no catalogue file and the English
    // title.
    QTest::newRow("C") << QLocale::c() << false << QStringLiteral("Save As") << false;
    // This row expects no catalogue to be found for the language, so the English texts remain.
    QTest::newRow("language without a catalogue") << QLocale(QLocale::Welsh, QLocale::UnitedKingdom)
                                                  << false << QStringLiteral("Save As") << false;
    QTest::newRow("no catalogues installed")
        << QLocale(QLocale::German, QLocale::Germany) << true << QStringLiteral("Save As") << false;
}

void LanguageTest::qtPartsFollowTheLanguage()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, missingCatalogues);
    QFETCH(QString, saveTitle);
    QFETCH(bool, rightToLeft);

    // The English layout is taken in its own scope, before any translation is installed, so that
    // form is already destroyed when the translated form is built.
    QStringList englishLayout;
    {
        FormWithFakes english;
        englishLayout = FormLayout(english.form);
    }
    // Declared before the translation so the folder outlives it: locals are destroyed in reverse
    // order.
    const QTemporaryDir emptyFolder;
    const ui::ScopedQtTranslation translation(
        locale, missingCatalogues ? emptyFolder.path()
                                  : QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The English rows are C, Welsh and "no catalogues". The two checks that follow demand a
    // catalogue file exactly for the other rows. Arabic's empty saveTitle counts as not English.
    const bool english = saveTitle == QLatin1String("Save As");
    QVERIFY2(translation.CatalogueFile().isEmpty() || !english,
             qPrintable(translation.CatalogueFile()));
    QVERIFY2(!translation.CatalogueFile().isEmpty() || english,
             "no catalogue: are Qt's translations installed (Debian: qt6-translations-l10n)?");
    // A Qt catalogue states its direction in the QT_LAYOUT_DIRECTION entry, and the Arabic one
    // must say RTL.
    if (rightToLeft)
        QCOMPARE(Translated("QGuiApplication", "QT_LAYOUT_DIRECTION"), QStringLiteral("RTL"));
    // The Arabic title is not fixed in the data. It is whatever the catalogue gives, and the next
    // check only requires that it differs from the English title.
    const QString expectedTitle =
        saveTitle.isEmpty() ? Translated("QFileDialog", "Save As") : saveTitle;
    if (!english)
        QVERIFY(expectedTitle != QLatin1String("Save As"));
    // A right-to-left catalogue leaves every window left to right.
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);

    // With the translation installed, the program's own form must match the English layout row for
    // row: no text changed, nothing moved and nothing mirrored.
    FormWithRealChooser f;
    QCOMPARE(FormLayout(f.form), englishLayout);
    RunForm(f.form, [&](ui::CMapDlg& form) {
        // The chooser: Qt's title and buttons in the language, the program's filters as written.
        WhenShown chooser(QStringLiteral("saveFileChooser"), [&](QWidget& window) {
            // The window registered as saveFileChooser is taken to be a QFileDialog.
            auto& dialog = static_cast<QFileDialog&>(window);
            QCOMPARE(dialog.windowTitle(), expectedTitle);
            QVERIFY(dialog.isLeftToRight());
            const QStringList buttons = ButtonTexts(dialog);
            // Qt takes the Save button text from the QFileDialog context and the Cancel button
            // text from QPlatformTheme, so each is looked up in its own context.
            QVERIFY2(buttons.contains(Translated("QFileDialog", "&Save")),
                     qPrintable(buttons.join(QLatin1Char('|'))));
            QVERIFY2(buttons.contains(Translated("QPlatformTheme", "Cancel")),
                     qPrintable(buttons.join(QLatin1Char('|'))));
            if (!english)
                QVERIFY(!buttons.contains(QLatin1String("&Save")));
            // The filters belong to the program, so they must come through exactly as written in
            // every language.
            QCOMPARE(dialog.nameFilters(), (QStringList{QStringLiteral("Map files(*.txt)"),
                                                        QStringLiteral("Map files(*.kvt)"),
                                                        QStringLiteral("All (*.*)")}));
            Press(Qt::Key_Escape);
        });
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("browseButton")),
                          Qt::LeftButton);
        // Without this check, a chooser that never opened would skip every assertion inside the
        // handler and still pass.
        QVERIFY(chooser.Ran());

        // A field's context menu in the language. It pops up without a loop of its own.
        QLineEdit* field = Field(form, "nameEdit");
        // A keyboard-reason context menu request at the field's centre, with the global position
        // mapped from the same point. It is sent straight to the field.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, field->rect().center(),
                                  field->mapToGlobal(field->rect().center()));
        QApplication::sendEvent(field, &request);
        // The menu does not run a loop of its own, so QTRY_VERIFY processes events until it
        // becomes visible.
        QTRY_VERIFY(VisibleMenu() != nullptr);
        QMenu* menu = VisibleMenu();
        QVERIFY(!menu->actions().isEmpty());
        // An action text can carry its shortcut after a tab, as in "&Undo\tCtrl+Z". section keeps
        // only the part before the tab.
        const QString firstAction =
            menu->actions().first()->text().section(QLatin1Char('\t'), 0, 0);
        // The menu is closed before comparing, because a failing QCOMPARE returns at once and
        // would leave the menu open.
        menu->close();
        QCOMPARE(firstAction, Translated("QLineEdit", "&Undo"));
        if (!english)
            QVERIFY(firstAction != QLatin1String("&Undo"));
        // The offscreen platform hands the keyboard back to no window after a pop-up.
        form.activateWindow();
        // With the form active again, Escape reaches it and closes it, which ends RunForm's
        // script.
        Press(Qt::Key_Escape);
    });

    // A message box: the program's caption and text as written, Qt's button in the language.
    CountingHelpCommand help;
    // The real presenter is used so that Qt builds the actual box, whose OK text comes from Qt's
    // catalogue.
    ui::QtMessageBoxPresenter boxes;
    // The newline and the digits check that the program's text is passed through verbatim.
    const QString text = QStringLiteral("Enter a number.\nThe value (1-250) is out of range.");
    WhenShown box(QStringLiteral("messageBox"), [&](QWidget& window) {
        auto& messageBox = static_cast<QMessageBox&>(window);
        QCOMPARE(messageBox.windowTitle(), QStringLiteral("tovel"));
        QCOMPARE(messageBox.text(), text);
        QVERIFY(messageBox.isLeftToRight());
        // Qt takes the text of the OK button from the QPlatformTheme context.
        QCOMPARE(messageBox.button(QMessageBox::Ok)->text(), Translated("QPlatformTheme", "OK"));
        if (rightToLeft) // where "OK" is a word of the language
            QVERIFY(messageBox.button(QMessageBox::Ok)->text() != QLatin1String("OK"));
        // Return presses OK, the only button, and closes the box, so Show can return.
        Press(Qt::Key_Return);
    });
    // The box is asked for with no owner. Pressing OK must yield kIdOk.
    QCOMPARE(boxes.Show(nullptr, QStringLiteral("tovel"), text, kMbOk | kMbIconExclamation, help),
             kIdOk);
    QVERIFY(box.Ran());
}

void LanguageTest::messagesLocaleAsksForEnglish_data()
{
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("english");
    // Each row feeds LC_ALL, LC_MESSAGES and LANG as strings, an unset one as empty.
    const QString unset; // an unset variable reads as empty
    QTest::newRow("nothing set") << unset << unset << unset << true;
    QTest::newRow("C") << unset << unset << QStringLiteral("C") << true;
    QTest::newRow("C with an encoding") << unset << unset << QStringLiteral("C.UTF-8") << true;
    QTest::newRow("C with a modifier") << unset << unset << QStringLiteral("C@euro") << true;
    QTest::newRow("POSIX") << unset << unset << QStringLiteral("POSIX") << true;
    QTest::newRow("German") << unset << unset << QStringLiteral("de_DE.UTF-8") << false;
    // Only C and POSIX count as asking for the untranslated texts; an English locale still asks
    // for a catalogue.
    QTest::newRow("English") << unset << unset << QStringLiteral("en_GB.UTF-8") << false;
    // Begins with "C" but is Catalan, so a bare prefix test must not treat it as C.
    QTest::newRow("starts with C") << unset << unset << QStringLiteral("ca_ES.UTF-8") << false;
    QTest::newRow("LC_ALL over LANG")
        << QStringLiteral("C") << unset << QStringLiteral("de_DE.UTF-8") << true;
    // An LC_ALL that is set wins even when LC_MESSAGES is C.
    QTest::newRow("LC_ALL over LC_MESSAGES")
        << QStringLiteral("de_DE.UTF-8") << QStringLiteral("C") << unset << false;
    QTest::newRow("LC_MESSAGES over LANG, English")
        << unset << QStringLiteral("C.UTF-8") << QStringLiteral("de_DE.UTF-8") << true;
    QTest::newRow("LC_MESSAGES over LANG, German")
        << unset << QStringLiteral("de_DE.UTF-8") << QStringLiteral("C.UTF-8") << false;
}

void LanguageTest::messagesLocaleAsksForEnglish()
{
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, lang);
    QFETCH(bool, english);
    // MessagesLocaleName chooses the variable that decides, and AsksForUntranslatedTexts judges
    // only that name.
    QCOMPARE(ui::AsksForUntranslatedTexts(ui::MessagesLocaleName(lcAll, lcMessages, lang)),
             english);
}

QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
