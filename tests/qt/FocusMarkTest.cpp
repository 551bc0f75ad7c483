// The keyboard focus seen in the pixels: Tab from TYPE onto OK, the default button, marks OK
// inside its face, apart from the default button's frame, at 3:1 or more against the face it is
// drawn on; and a field that has the focus wears a frame it does not wear without it, at 3:1 or
// more against the window around it. In the application's own palette, a dark one and a high
// contrast one, at scale 1 and 2, with whatever platform theme the run has (Qt's own, or GNOME's
// in the desktop column that gives it); under the Windows style, whose own dotted rectangle
// shows the focus, nothing is drawn over it.

#include "FocusMarkStyle.h"
#include "UiTestSupport.h"

#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <memory>

using namespace tovel;
using namespace tovel::test;

namespace {

// The widget as it draws itself, at ratio device pixels per logical one.
QImage Drawn(QWidget& widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// The pixels that differ between two pictures of the same widget.
QList<QPoint> Changed(const QImage& before, const QImage& after)
{
    QList<QPoint> changed;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y))
                changed.append(QPoint(x, y));
        }
    }
    return changed;
}

// Light grey text on dark grey, as dark themes have it.
QPalette DarkPalette()
{
    const QColor text(0xee, 0xee, 0xee);
    const QColor face(0x35, 0x35, 0x35);
    QPalette dark(face, face);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// White on black with a bright highlight, as high-contrast themes have it.
QPalette HighContrastPalette()
{
    QPalette contrast(Qt::white, Qt::black);
    contrast.setColor(QPalette::Window, Qt::black);
    contrast.setColor(QPalette::Button, Qt::black);
    contrast.setColor(QPalette::Base, Qt::black);
    contrast.setColor(QPalette::WindowText, Qt::white);
    contrast.setColor(QPalette::Text, Qt::white);
    contrast.setColor(QPalette::ButtonText, Qt::white);
    contrast.setColor(QPalette::Highlight, QColor(0x1a, 0xeb, 0xff));
    contrast.setColor(QPalette::HighlightedText, Qt::black);
    return contrast;
}

enum class Colours
{
    Run,
    Dark,
    HighContrast,
};

QString Describe(const QPoint& point)
{
    return QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y());
}

} // namespace

Q_DECLARE_METATYPE(Colours)

class FocusMarkTest final : public QObject
{
    Q_OBJECT
    QString m_runStyle; // the style the run has, by name
private slots:
    void initTestCase();
    void markColour_data();
    void markColour();
    void frameColour_data();
    void frameColour();
    void focusSeen_data();
    void focusSeen();
};

void FocusMarkTest::initTestCase()
{
    // As the program sets it up; the application takes the style over.
    m_runStyle = QApplication::style()->name();
    QApplication::setStyle(new ui::FocusMarkStyle(QApplication::style()));
}

void FocusMarkTest::markColour_data()
{
    QTest::addColumn<QColor>("face");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("mark");

    QTest::newRow("dark text on a light face: the text's colour")
        << QColor(0xef, 0xef, 0xef) << QColor(Qt::black) << QColor(Qt::black);
    QTest::newRow("light text on a dark face: the text's colour")
        << QColor(0x35, 0x35, 0x35) << QColor(0xee, 0xee, 0xee) << QColor(0xee, 0xee, 0xee);
    // A palette whose button text hardly stands out: black or white, whichever does.
    QTest::newRow("grey on grey, light")
        << QColor(0xc0, 0xc0, 0xc0) << QColor(0xa0, 0xa0, 0xa0) << QColor(Qt::black);
    QTest::newRow("grey on grey, dark")
        << QColor(0x40, 0x40, 0x40) << QColor(0x50, 0x50, 0x50) << QColor(Qt::white);
    // Half-transparent text would blend into the face: the mark is opaque.
    QTest::newRow("half-transparent text")
        << QColor(Qt::white) << QColor(0, 0, 0, 0x80) << QColor(Qt::black);
}

void FocusMarkTest::markColour()
{
    QFETCH(QColor, face);
    QFETCH(QColor, text);
    QFETCH(QColor, mark);
    const QColor chosen = ui::FocusMarkColour(face, text);
    QCOMPARE(chosen, mark);
    QVERIFY(ui::ContrastRatio(face, chosen) >= 3.0);
}

void FocusMarkTest::frameColour_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("outline");

    // The style's own where it stands out: kept as it is.
    QTest::newRow("Qt's own light palette") << QColor(0xef, 0xef, 0xef) << QColor(0x26, 0x70, 0x9e);
    // GNOME's dark theme: a dark blue on dark grey, made lighter.
    QTest::newRow("GNOME's dark theme") << QColor(0x32, 0x32, 0x32) << QColor(0x26, 0x70, 0x9e);
    // A pale outline on a light window, made darker.
    QTest::newRow("pale on light") << QColor(Qt::white) << QColor(0xa0, 0xc8, 0xf0);
}

void FocusMarkTest::frameColour()
{
    QFETCH(QColor, window);
    QFETCH(QColor, outline);
    const QColor chosen = ui::FocusFrameColour(window, outline);
    QVERIFY2(ui::ContrastRatio(window, chosen) >= 3.0, qPrintable(chosen.name()));
    if (ui::ContrastRatio(window, outline) >= 3.0)
        QCOMPARE(chosen, outline);
    else // the same hue, only clearer
        QVERIFY(qAbs(chosen.hslHue() - outline.hslHue()) <= 2);
}

void FocusMarkTest::focusSeen_data()
{
    QTest::addColumn<QString>("style"); // empty: the run's
    QTest::addColumn<Colours>("colours");
    QTest::addColumn<qreal>("ratio");
    // The style's own focus on a button stands out: nothing is added to it.
    QTest::addColumn<bool>("ownFocusKept");
    // The style frames a focused field differently (the Windows style does not: its caret does).
    QTest::addColumn<bool>("fieldFramed");

    QTest::newRow("the run's palette, scale 1") << "" << Colours::Run << qreal(1) << false << true;
    QTest::newRow("the run's palette, scale 2") << "" << Colours::Run << qreal(2) << false << true;
    QTest::newRow("a dark palette, scale 1") << "" << Colours::Dark << qreal(1) << false << true;
    QTest::newRow("a dark palette, scale 2") << "" << Colours::Dark << qreal(2) << false << true;
    // Its dotted rectangle already shows the focus: left alone, not marked twice.
    QTest::newRow("the Windows style, scale 1")
        << "windows" << Colours::Run << qreal(1) << true << false;
    QTest::newRow("the Windows style, scale 2")
        << "windows" << Colours::Run << qreal(2) << true << false;
    QTest::newRow("Fusion, high contrast, scale 1")
        << "fusion" << Colours::HighContrast << qreal(1) << false << true;
    QTest::newRow("Fusion, high contrast, scale 2")
        << "fusion" << Colours::HighContrast << qreal(2) << false << true;
}

void FocusMarkTest::focusSeen()
{
    QFETCH(QString, style);
    QFETCH(Colours, colours);
    QFETCH(qreal, ratio);
    QFETCH(bool, ownFocusKept);
    QFETCH(bool, fieldFramed);
    const QPalette before = QApplication::palette();
    const QString styleName = style.isEmpty() ? m_runStyle : style;
    QApplication::setStyle(new ui::FocusMarkStyle(QStyleFactory::create(styleName)));
    const auto restore = qScopeGuard([&] {
        QApplication::setStyle(new ui::FocusMarkStyle(QStyleFactory::create(m_runStyle)));
        QApplication::setPalette(before);
    });
    if (colours == Colours::Dark)
        QApplication::setPalette(DarkPalette());
    else if (colours == Colours::HighContrast)
        QApplication::setPalette(HighContrastPalette());
    // The base style as it draws without the mark, to compare with.
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(styleName));

    FormWithFakes f;
    bool checked = false;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        auto* ok = form.findChild<QPushButton*>(QStringLiteral("okButton"));
        QLineEdit* type = Field(form, "typeEdit");
        QVERIFY(ok != nullptr && type != nullptr && ok->isDefault());
        // FILE NAME, Brows..., NAME, DESIGN, LEVEL, LIMIT, WIDTH, HEIGHT, SIZE: then TYPE.
        for (int i = 0; i < 9; ++i)
            Press(Qt::Key_Tab);
        QCOMPARE(FocusName(), QStringLiteral("typeEdit"));
        const QImage okUnfocused = Drawn(*ok, ratio);
        const QImage typeFocused = Drawn(*type, ratio);
        Press(Qt::Key_Tab);
        QCOMPARE(FocusName(), QStringLiteral("okButton"));
        const QImage okFocused = Drawn(*ok, ratio);
        const QImage typeUnfocused = Drawn(*type, ratio);
        if (ownFocusKept) {
            ok->setStyle(plain.get());
            const QImage okPlain = Drawn(*ok, ratio);
            ok->setStyle(nullptr);
            QVERIFY2(okFocused == okPlain, "the style's own focus was drawn over");
        }

        // OK: a mark inside, on all four sides, the default frame around it untouched.
        const QList<QPoint> mark = Changed(okUnfocused, okFocused);
        QVERIFY2(!mark.isEmpty(), "Tab onto OK changed no pixel of it");
        const int w = okFocused.width();
        const int h = okFocused.height();
        const int frame = qRound(2 * ratio); // the default button's frame and its inner line
        int top = 0, bottom = 0, left = 0, right = 0;
        for (const QPoint& p : mark) {
            QVERIFY2(p.x() >= frame && p.y() >= frame && p.x() < w - frame && p.y() < h - frame,
                     qPrintable(QStringLiteral("the focus changed the default frame at ") +
                                Describe(p)));
            // What the mark touches is the face it is drawn over.
            const double contrast =
                ui::ContrastRatio(QColor(okFocused.pixel(p)), QColor(okUnfocused.pixel(p)));
            QVERIFY2(
                contrast >= 3.0,
                qPrintable(QStringLiteral("%1:1 at %2").arg(contrast, 0, 'f', 2).arg(Describe(p))));
            top += p.y() < h / 3;
            bottom += p.y() >= h - h / 3;
            left += p.x() < w / 4;
            right += p.x() >= w - w / 4;
        }
        // A rectangle, not a speck: pixels along every side, a third of its length at least.
        const int inner = qRound((ok->width() - 2 * ui::kFocusMarkInset) * ratio);
        QVERIFY2(top >= inner / 3 && bottom >= inner / 3 && left > 0 && right > 0,
                 qPrintable(QStringLiteral("top %1, bottom %2, left %3, right %4 of %5")
                                .arg(top)
                                .arg(bottom)
                                .arg(left)
                                .arg(right)
                                .arg(inner)));

        if (!fieldFramed) {
            checked = true;
            return;
        }
        // TYPE: its frame, the outermost pixels, differs with the focus, and stands out from the
        // window around the field.
        const QColor window = type->palette().color(QPalette::Window);
        const QColor frameTop(typeFocused.pixel(typeFocused.width() / 2, 0));
        QVERIFY2(ui::ContrastRatio(frameTop, window) >= 3.0,
                 qPrintable(QStringLiteral("the field's focus frame %1 on the window's %2: %3:1")
                                .arg(frameTop.name(), window.name())
                                .arg(ui::ContrastRatio(frameTop, window), 0, 'f', 2)));
        int frameChanged = 0;
        for (const QPoint& p : Changed(typeFocused, typeUnfocused)) {
            const int tw = typeFocused.width();
            const int th = typeFocused.height();
            frameChanged +=
                p.x() < frame || p.y() < frame || p.x() >= tw - frame || p.y() >= th - frame;
        }
        QVERIFY2(frameChanged > 0, "the field's frame looks the same with and without the focus");
        checked = true;
    });
    QVERIFY(checked);
}

QTEST_MAIN(FocusMarkTest)
#include "FocusMarkTest.moc"
