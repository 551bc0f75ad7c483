#include "FormScale.h"

#include <QByteArrayList>
#include <QString>

#include <cmath>

namespace tovel::ui {
namespace {

// A number as Qt 6 reads a scale variable: through QString, which takes "nan" and "inf" in any
// case of letters (QByteArray's own reading takes only the small ones), and blanks around it.
bool ReadAsQt(const QByteArray& text, double& value)
{
    bool number = false;
    value = QString::fromLocal8Bit(text).toDouble(&number);
    return number;
}

bool GivesAScreen(double factor)
{
    return std::isfinite(factor) && factor > 0;
}

} // namespace

QByteArray ScaleFactorWithoutScreen(const QByteArray& scaleFactor, const QByteArray& screenFactors)
{
    double factor = 0;
    if (ReadAsQt(scaleFactor, factor) && !GivesAScreen(factor))
        return "QT_SCALE_FACTOR=" + scaleFactor;
    // "f;f" in the screens' order, or "name=f;name=f": the number after the last "=".
    for (const QByteArray& entry : screenFactors.split(';')) {
        if (ReadAsQt(entry.mid(entry.lastIndexOf('=') + 1), factor) && factor > 0 &&
            !GivesAScreen(factor))
            return "QT_SCREEN_SCALE_FACTORS=" + screenFactors;
    }
    return {};
}

FormScaleVerdict JudgeFormScale(const FormMeasure& form, double openingScale, double largestScale)
{
    // Written so that NaN fails: every comparison with it is false.
    if (!(form.textHeight * openingScale >= kMinTextPixels))
        return FormScaleVerdict::TooSmall;
    // In floating point: at a huge scale the pixels would overflow any integer.
    const double pixels =
        form.clientSize.width() * largestScale * form.clientSize.height() * largestScale;
    if (!(pixels <= static_cast<double>(kMaxFormPixels)))
        return FormScaleVerdict::TooLarge;
    return FormScaleVerdict::Usable;
}

} // namespace tovel::ui
