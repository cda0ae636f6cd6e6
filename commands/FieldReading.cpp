#include "FieldReading.h"

#include "Failure.h"
#include "ValueText.h"

#include <QString>

namespace commands {

namespace {

template <typename T>
T accepted(const valuetext::Reading<T>& reading, const QByteArray& text, const char* field,
           Failure::Target target) {
    switch (reading.error) {
    case valuetext::ReadError::none:
        break;
    case valuetext::ReadError::notANumber:
        throw Failure::notANumber(text.toStdString(), field);
    case valuetext::ReadError::outOfRange:
        throw Failure::outOfRange(text.toStdString(), field, target);
    }
    return reading.value;
}

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QString qText(const valuetext::ShortText& text) {
    const std::string_view chars = text.view();
    return QString::fromLatin1(chars.data(), static_cast<qsizetype>(chars.size()));
}

} // namespace

std::int32_t strictLong(const QString& text, const char* field) {
    const QByteArray bytes = text.toUtf8();
    return accepted(valuetext::readStrictLong(view(bytes)), bytes, field, Failure::Target::long32);
}

std::uint8_t strictByte(const QString& text, const char* field) {
    const QByteArray bytes = text.toUtf8();
    return accepted(valuetext::readStrictByte(view(bytes)), bytes, field, Failure::Target::byte);
}

std::int32_t lenientLong(const QString& text, const char* field) {
    const QByteArray bytes = text.toUtf8();
    return accepted(valuetext::readLenientLong(view(bytes)), bytes, field, Failure::Target::long32);
}

std::uint8_t lenientByte(const QString& text, const char* field) {
    const QByteArray bytes = text.toUtf8();
    return accepted(valuetext::readLenientByte(view(bytes)), bytes, field, Failure::Target::byte);
}

QString decimalText(std::int32_t value) {
    return qText(valuetext::decimalText(value));
}
QString hexText(std::int32_t value) {
    return qText(valuetext::hexText(value));
}
QString twoDigitHexText(std::uint8_t value) {
    return qText(valuetext::twoDigitHexText(value));
}
QString eightDigitHexText(std::int32_t value) {
    return qText(valuetext::eightDigitHexText(value));
}

} // namespace commands
