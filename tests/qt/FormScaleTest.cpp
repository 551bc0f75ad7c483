// The start-up guard's rules over the scale: which settings give Qt no screen at all, read as Qt
// reads them, and when the form is too small to read or too large to draw at the scale Qt made.

#include "FormScale.h"

#include <QtTest>

#include <limits>

using tovel::ui::FormMeasure;
using tovel::ui::FormScaleVerdict;
using tovel::ui::JudgeFormScale;
using tovel::ui::ScaleFactorWithoutScreen;

Q_DECLARE_METATYPE(FormScaleVerdict)

class FormScaleTest final : public QObject
{
    Q_OBJECT
private slots:
    void withoutScreen_data();
    void withoutScreen();
    void verdict_data();
    void verdict();
};

void FormScaleTest::withoutScreen_data()
{
    QTest::addColumn<QByteArray>("scaleFactor");
    QTest::addColumn<QByteArray>("screenFactors");
    QTest::addColumn<QByteArray>("refused");

    // Qt reads "nan" and "inf" in any case of letters, with a sign and blanks around them.
    for (const char* value : {"nan", "NaN", "NAN", "inf", "Inf", "INF", " INF ", "+inf", "-INF",
                              "0", "-0", "-1", "-1e-300"}) {
        QTest::addRow("QT_SCALE_FACTOR=%s", value)
            << QByteArray(value) << QByteArray() << "QT_SCALE_FACTOR=" + QByteArray(value);
    }
    // Finite and above 0: left to the judgement of the form at the scale Qt makes.
    for (const char* value : {"1", " 2 ", "1e-300", "1e300", ".5"})
        QTest::addRow("QT_SCALE_FACTOR=%s", value)
            << QByteArray(value) << QByteArray() << QByteArray();
    // Not a number to Qt, which then ignores it: "1e400" is out of range, "0x2" and "1,5" are
    // not its way of writing numbers.
    for (const char* value : {"", "big", "1e400", "0x2", "1,5", "infinity", "-nan", "2x"})
        QTest::addRow("QT_SCALE_FACTOR=%s", value)
            << QByteArray(value) << QByteArray() << QByteArray();

    // A screen's factor Qt takes only above 0: an infinite one, whoever names it.
    for (const char* value : {"INF", "inf", "1;Inf", "screen-1=2;screen-2=INF", "HDMI-1= inf "}) {
        QTest::addRow("QT_SCREEN_SCALE_FACTORS=%s", value)
            << QByteArray() << QByteArray(value) << "QT_SCREEN_SCALE_FACTORS=" + QByteArray(value);
    }
    for (const char* value : {"NaN", "0;-1", "-inf", "1;0.01", "screen-1=1e9", "a=b=2", ";;"})
        QTest::addRow("QT_SCREEN_SCALE_FACTORS=%s", value)
            << QByteArray() << QByteArray(value) << QByteArray();

    QTest::newRow("QT_SCALE_FACTOR first")
        << QByteArray("NaN") << QByteArray("INF") << QByteArray("QT_SCALE_FACTOR=NaN");
}

void FormScaleTest::withoutScreen()
{
    QFETCH(QByteArray, scaleFactor);
    QFETCH(QByteArray, screenFactors);
    QFETCH(QByteArray, refused);
    QCOMPARE(ScaleFactorWithoutScreen(scaleFactor, screenFactors), refused);
}

void FormScaleTest::verdict_data()
{
    QTest::addColumn<QSize>("clientSize");
    QTest::addColumn<int>("textHeight");
    QTest::addColumn<double>("openingScale");
    QTest::addColumn<double>("largestScale");
    QTest::addColumn<FormScaleVerdict>("verdict");

    const QSize form(327, 382); // the form with the usual fonts
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("scale 1") << form << 14 << 1.0 << 1.0 << FormScaleVerdict::Usable;
    // QT_FONT_DPI of 1 to 4 leaves the scale at 1 and shrinks the fonts: the form is made of
    // them, 47 x 27 pixels at 4, nothing at 1.
    QTest::newRow("QT_FONT_DPI=1") << QSize(0, 0) << 0 << 1.0 << 1.0 << FormScaleVerdict::TooSmall;
    QTest::newRow("QT_FONT_DPI=4")
        << QSize(47, 27) << 1 << 1.0 << 1.0 << FormScaleVerdict::TooSmall;
    // Six pixels of text: the least that is read.
    QTest::newRow("text exactly 6 pixels") << form << 12 << 0.5 << 0.5 << FormScaleVerdict::Usable;
    QTest::newRow("text just under 6 pixels")
        << form << 12 << 0.49 << 0.49 << FormScaleVerdict::TooSmall;
    QTest::newRow("QT_SCALE_FACTOR=0.1") << form << 14 << 0.1 << 0.1 << FormScaleVerdict::TooSmall;
    QTest::newRow("QT_SCALE_FACTOR=1e-300")
        << form << 14 << 1e-300 << 1e-300 << FormScaleVerdict::TooSmall;
    QTest::newRow("a scale that is not a number")
        << form << 14 << nan << nan << FormScaleVerdict::TooSmall;
    // 16 Mi device pixels at most, on the screen where the form is largest.
    QTest::newRow("scale 10") << form << 14 << 10.0 << 10.0 << FormScaleVerdict::Usable;
    QTest::newRow("exactly 16 Mi pixels")
        << QSize(4096, 4096) << 14 << 1.0 << 1.0 << FormScaleVerdict::Usable;
    QTest::newRow("one row more") << QSize(4096, 4097) << 14 << 1.0 << 1.0
                                  << FormScaleVerdict::TooLarge;
    QTest::newRow("scale 12") << form << 14 << 12.0 << 12.0 << FormScaleVerdict::TooLarge;
    QTest::newRow("large on another screen")
        << form << 14 << 1.0 << 20.0 << FormScaleVerdict::TooLarge;
    // Beyond any integer's range, or infinite.
    QTest::newRow("QT_SCALE_FACTOR=1e300")
        << form << 14 << 1e300 << 1e300 << FormScaleVerdict::TooLarge;
    QTest::newRow("an infinite scale") << form << 14 << inf << inf << FormScaleVerdict::TooLarge;
    QTest::newRow("QT_FONT_DPI=2147483647")
        << form << 14 << 2.2e7 << 2.2e7 << FormScaleVerdict::TooLarge;
}

void FormScaleTest::verdict()
{
    QFETCH(QSize, clientSize);
    QFETCH(int, textHeight);
    QFETCH(double, openingScale);
    QFETCH(double, largestScale);
    QFETCH(FormScaleVerdict, verdict);
    QCOMPARE(JudgeFormScale(FormMeasure{clientSize, textHeight}, openingScale, largestScale),
             verdict);
}

QTEST_APPLESS_MAIN(FormScaleTest)
#include "FormScaleTest.moc"
