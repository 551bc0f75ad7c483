/*
 * Each edit goes through the core's LimitInsertion on UTF-16 copies, weighed against the text the
 * field held before it.
 */
#include "ByteLimitValidator.h"

#include "EntryLimit.h"

namespace tovel::ui {

QString LimitInsertion(const QString& before, const QString& after, int& cursor, int maxBytes,
                       bool* refused)
{
    return QString::fromStdU16String(tovel::LimitInsertion(
        before.toStdU16String(), after.toStdU16String(), cursor, maxBytes, refused));
}

QValidator::State ByteLimitValidator::validate(QString& input, int& pos) const
{
    bool refused = false;
    // The input becomes what the limit lets in, so it is always Acceptable; a refusal only
    // signals.
    input = LimitInsertion(m_current, input, pos, m_maxBytes, &refused);
    if (refused)
        emit limitRefused();
    return Acceptable;
}

} // namespace tovel::ui
