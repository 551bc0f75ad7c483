#pragma once
// Conversion between the core's texts (bytes in the local 8-bit encoding) and Qt's strings, for
// what the form, its boxes and the chooser show and hold: field texts and their byte limits,
// labels, filters, messages, the program's path. A path handed to the system takes Qt's file
// name encoding (QFile::encodeName), and text from the session or a file is converted where
// it is read.

#include <QString>
#include <string>
#include <string_view>

namespace tovel::ui {

inline QString FromLocal8(std::string_view text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToLocal8(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace tovel::ui
