// The windows' geometry rules, without a window: centring on the work area with its clamping,
// the help beside the window it came from, dialog units to pixels, the place of the icon in a
// minimised window, and device pixels in Qt's logical ones.

#include "FormGeometry.h"

#include <QtTest>

using tovel::ui::BesideRect;
using tovel::ui::CentredPosition;
using tovel::ui::DeviceToLogical;
using tovel::ui::DialogBaseUnits;
using tovel::ui::DialogUnitsToPixels;
using tovel::ui::IconPosition;

class GeometryTest final : public QObject
{
    Q_OBJECT
private slots:
    void centredPosition_data();
    void centredPosition();
    void besideRect_data();
    void besideRect();
    void dialogUnitsToPixels_data();
    void dialogUnitsToPixels();
    void iconPosition_data();
    void iconPosition();
    void deviceToLogical_data();
    void deviceToLogical();
};

void GeometryTest::centredPosition_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("outerSize");
    QTest::addColumn<QPoint>("topLeft");

    QTest::newRow("plain screen") << QRect(0, 0, 800, 600) << QSize(300, 200) << QPoint(250, 200);
    QTest::newRow("odd sizes truncate")
        << QRect(0, 0, 801, 601) << QSize(301, 201) << QPoint(250, 200);
    QTest::newRow("bar along the top")
        << QRect(0, 30, 1920, 1050) << QSize(400, 500) << QPoint(760, 305);
    QTest::newRow("screen left of the primary")
        << QRect(-1280, 0, 1280, 1024) << QSize(300, 200) << QPoint(-790, 412);
    // (-1280 + 1) / 2 truncates towards zero to -639, where flooring would give -640.
    QTest::newRow("negative odd sum truncates towards zero")
        << QRect(-1280, 0, 1281, 1024) << QSize(300, 200) << QPoint(-789, 412);
    QTest::newRow("exactly as large as the area")
        << QRect(0, 0, 800, 600) << QSize(800, 600) << QPoint(0, 0);
    QTest::newRow("larger than the area keeps its top-left corner inside")
        << QRect(0, 0, 800, 600) << QSize(1000, 700) << QPoint(0, 0);
    QTest::newRow("larger than an offset area")
        << QRect(100, 50, 800, 600) << QSize(1000, 700) << QPoint(100, 50);
    // The centre truncates to -640, so the form would stick out on the right by one pixel; the
    // right edge pulls it back.
    QTest::newRow("empty work area: its corner") << QRect() << QSize(300, 200) << QPoint(0, 0);
    QTest::newRow("right edge pulls back")
        << QRect(-1281, -601, 1281, 601) << QSize(1281, 601) << QPoint(-1281, -601);
}

void GeometryTest::centredPosition()
{
    QFETCH(QRect, area);
    QFETCH(QSize, outerSize);
    QFETCH(QPoint, topLeft);
    QCOMPARE(CentredPosition(area, outerSize), topLeft);
}

void GeometryTest::besideRect_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("outerSize");
    QTest::addColumn<QSize>("minimumSize");
    QTest::addColumn<QRect>("placed");

    const QRect screen(0, 0, 1920, 1080);
    const QRect form(760, 390, 400, 300); // centred on the screen
    // Beside it at its own size, at the height of its centre.
    QTest::newRow("room on the right")
        << screen << form << QSize(700, 600) << QSize(700, 600) << QRect(1160, 240, 700, 600);
    QTest::newRow("exactly the room on the right")
        << screen << form << QSize(760, 600) << QSize(300, 600) << QRect(1160, 240, 760, 600);
    QTest::newRow("no room on the right, room on the left")
        << screen << QRect(1400, 390, 400, 300) << QSize(700, 600) << QSize(300, 600)
        << QRect(700, 240, 700, 600);
    QTest::newRow("exactly the room on the left")
        << screen << QRect(700, 390, 1000, 300) << QSize(700, 600) << QSize(700, 600)
        << QRect(0, 240, 700, 600);
    // A laptop's screen: the form centred leaves 537 px on either side, less than the help's
    // 640. It takes the right side's room and grows by what it lost in width.
    QTest::newRow("1366x768: narrower on the right, taller")
        << QRect(0, 0, 1366, 768) << QRect(537, 234, 292, 300) << QSize(640, 600) << QSize(330, 600)
        << QRect(829, 27, 537, 715);
    QTest::newRow("narrower on the left, the wider side")
        << QRect(0, 0, 1024, 768) << QRect(500, 234, 300, 300) << QSize(640, 500) << QSize(330, 500)
        << QRect(0, 64, 500, 640);
    QTest::newRow("taller only up to the area's height")
        << QRect(0, 0, 1366, 768) << QRect(537, 234, 292, 300) << QSize(640, 700) << QSize(330, 700)
        << QRect(829, 0, 537, 768);
    QTest::newRow("exactly the least width")
        << QRect(0, 0, 1024, 768) << QRect(330, 234, 364, 300) << QSize(640, 330) << QSize(330, 330)
        << QRect(694, 64, 330, 640);
    // Without the least width on either side, centred over it, at its own size.
    QTest::newRow("no room on either side")
        << QRect(0, 0, 1024, 768) << QRect(312, 234, 400, 300) << QSize(630, 560) << QSize(330, 560)
        << QRect(197, 104, 630, 560);
    QTest::newRow("over it at the area's corner, kept inside")
        << QRect(0, 0, 1024, 768) << QRect(0, 0, 400, 300) << QSize(1000, 700) << QSize(1000, 700)
        << QRect(0, 0, 1000, 700);
    // The height is kept inside the area as the form's is, and never more than the area's.
    QTest::newRow("beside it, near the bottom")
        << screen << QRect(100, 900, 300, 150) << QSize(600, 500) << QSize(600, 500)
        << QRect(400, 580, 600, 500);
    QTest::newRow("taller than the area under a bar along the top")
        << QRect(0, 30, 1920, 1050) << form << QSize(700, 1100) << QSize(700, 1100)
        << QRect(1160, 30, 700, 1050);
    QTest::newRow("on a screen left of the primary")
        << QRect(-1280, 0, 1280, 1024) << QRect(-1000, 400, 300, 200) << QSize(500, 400)
        << QSize(500, 400) << QRect(-700, 300, 500, 400);
    // An owner partly off the area: the help is never put beside it outside the area.
    QTest::newRow("owner past the area's right edge")
        << QRect(0, 0, 1024, 768) << QRect(1100, 100, 200, 100) << QSize(300, 200)
        << QSize(100, 200) << QRect(724, 50, 300, 200);
    // No room at all (Qt's placeholder screen once the last output has gone): at its own size
    // over the owner's centre, nothing divided by the area's width.
    QTest::newRow("empty work area")
        << QRect() << form << QSize(700, 600) << QSize(300, 600) << QRect(610, 240, 700, 600);
    QTest::newRow("work area of no width") << QRect(0, 0, 0, 1080) << form << QSize(700, 600)
                                           << QSize(300, 600) << QRect(610, 240, 700, 600);
}

void GeometryTest::besideRect()
{
    QFETCH(QRect, area);
    QFETCH(QRect, owner);
    QFETCH(QSize, outerSize);
    QFETCH(QSize, minimumSize);
    QFETCH(QRect, placed);
    const QRect rect = BesideRect(area, outerSize, minimumSize, owner);
    QCOMPARE(rect, placed);
    QVERIFY(area.isEmpty() || area.contains(rect));
}

void GeometryTest::dialogUnitsToPixels_data()
{
    QTest::addColumn<int>("charWidth");
    QTest::addColumn<int>("charHeight");
    QTest::addColumn<QRect>("dialogUnits");
    QTest::addColumn<QRect>("pixels");

    // A quarter of the character width across, an eighth of its height down, rounded.
    QTest::newRow("font 6 x 13, FILE NAME field")
        << 6 << 13 << QRect(60, 10, 75, 13) << QRect(90, 16, 113, 21);
    QTest::newRow("font 8 x 16, whole client area")
        << 8 << 16 << QRect(0, 0, 187, 218) << QRect(0, 0, 374, 436);
    QTest::newRow("font 7 x 15, OK button")
        << 7 << 15 << QRect(70, 190, 50, 14) << QRect(123, 356, 88, 26);
}

void GeometryTest::dialogUnitsToPixels()
{
    QFETCH(int, charWidth);
    QFETCH(int, charHeight);
    QFETCH(QRect, dialogUnits);
    QFETCH(QRect, pixels);
    QCOMPARE(DialogUnitsToPixels(dialogUnits, DialogBaseUnits{charWidth, charHeight}), pixels);
}

void GeometryTest::iconPosition_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("icon");
    QTest::addColumn<QPoint>("position");

    QTest::newRow("centred with room") << QSize(36, 36) << QSize(32, 32) << QPoint(2, 2);
    QTest::newRow("one pixel short rounds to zero, not -1")
        << QSize(30, 36) << QSize(32, 32) << QPoint(0, 2);
    QTest::newRow("much smaller truncates towards zero")
        << QSize(20, 20) << QSize(32, 32) << QPoint(-5, -5);
}

void GeometryTest::iconPosition()
{
    QFETCH(QSize, client);
    QFETCH(QSize, icon);
    QFETCH(QPoint, position);
    QCOMPARE(IconPosition(client, icon), position);
}

void GeometryTest::deviceToLogical_data()
{
    QTest::addColumn<QPoint>("device");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("logical");

    QTest::newRow("unscaled") << QPoint(633, 158) << QPoint(0, 0) << 1.0 << QPoint(633, 158);
    QTest::newRow("twice, a pixel Qt reaches")
        << QPoint(632, 148) << QPoint(0, 0) << 2.0 << QPoint(316, 74);
    // 316.5 and 74.5 round away from zero, as Qt rounds; the server is given 633 itself.
    QTest::newRow("twice, a pixel between two Qt reaches")
        << QPoint(633, 149) << QPoint(0, 0) << 2.0 << QPoint(317, 75);
    // 232.8 rounds to 233, which Qt maps back to 291; truncating to 232 would give 290.
    QTest::newRow("a quarter more rounds to the nearest")
        << QPoint(755, 291) << QPoint(0, 0) << 1.25 << QPoint(604, 233);
    QTest::newRow("half as much again")
        << QPoint(714, 243) << QPoint(0, 0) << 1.5 << QPoint(476, 162);
    QTest::newRow("three times") << QPoint(469, 0) << QPoint(0, 0) << 3.0 << QPoint(156, 0);
    // Qt keeps a screen's corner in device pixels and scales from there.
    QTest::newRow("screen right of the primary")
        << QPoint(2552, 100) << QPoint(1920, 0) << 2.0 << QPoint(2236, 50);
    QTest::newRow("screen left of the primary")
        << QPoint(-790, 412) << QPoint(-1280, 0) << 2.0 << QPoint(-1035, 206);
}

void GeometryTest::deviceToLogical()
{
    QFETCH(QPoint, device);
    QFETCH(QPoint, origin);
    QFETCH(qreal, ratio);
    QFETCH(QPoint, logical);
    QCOMPARE(DeviceToLogical(device, origin, ratio), logical);
}

QTEST_APPLESS_MAIN(GeometryTest)
#include "GeometryTest.moc"
